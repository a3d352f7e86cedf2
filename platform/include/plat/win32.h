// Everything of the platform layer in one include.
#pragma once
#include "types.h"
#include "errors.h"
#include "memory.h"
#include "strings.h"
#include "files.h"
#include "profile.h"
#include "devmode.h"
#include "spooler.h"
#include "registry.h"
#include "module.h"
#include "system.h"
#include "testing.h"
