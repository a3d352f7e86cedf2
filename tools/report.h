// What the quadrell commands that compile a description share: the compilation for the
// print server with every error of the description printed on standard error as
// FILE:LINE: MESSAGE [error N], and why a compilation or a file failed, in words.
#pragma once
#include <settings/cfg.h>
#include <settings/pdd.h>

#include <string>

// Compiles the description at path into the locked configuration cfg (handle hCfg).
// Papers get their Windows ids from the print server's forms, as they do when the driver
// compiles for a printer. errors receives the number of errors printed, result why the
// compilation failed (PDD_BUILD_OK when it did not).
BOOL CompileDescription(HGLOBAL hCfg, DeviceConfig* cfg, const std::string& path, int* errors, PddBuildResult* result);

// Why a compilation failed, to follow "does not compile: ".
std::string BuildFailureText(PddBuildResult result);

// The system's reason for an errno value.
std::string SystemReason(int error);

// Why the file at path cannot be opened for reading; empty when it can.
std::string WhyNotReadable(const std::string& path);

// Why a file cannot be written at path, after a write failed with the Win32 error
// lastError: what the file system says about the place, else what the error says.
std::string WhyNotWritable(const std::string& path, DWORD lastError);
