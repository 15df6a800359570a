#pragma once

#include <string>

#include <wx/string.h>

// Whole files as bytes, for the windows that load and save texts. On failure
// `reason` says why, in the system's words ("No such file or directory").

// Reads the whole file; false when it cannot be opened or read, or holds 1 GiB
// or more.
bool readWholeFile(const wxString& path, std::string& bytes, wxString& reason);

// Writes the bytes to the file, replacing it; false when it cannot be opened
// or not every byte reached the disk.
bool writeWholeFile(const wxString& path, const std::string& bytes, wxString& reason);
