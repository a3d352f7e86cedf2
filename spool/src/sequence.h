// The header and footer writers the hooks call (WriteHeaders, WritePageFooter,
// WriteJobCleanUp, WriteDocFooter, WriteJobFooter): the job framing.
#pragma once
#include "headers.h"
