#pragma once

#include <string>

#include <wx/string.h>

// Whole files as bytes, for the windows that load and save texts. On failure
// `reason` says why, in the system's words ("No such file or directory",
// "No space left on device"), or "Not a regular file".

// Reads the whole file; false when it cannot be opened or read, is no regular
// file (a directory, a FIFO, a device: refused without waiting), or holds
// 1 GiB or more.
bool readWholeFile(const wxString& path, std::string& bytes, wxString& reason);

// Writes the bytes to the file, all or nothing (ReplacingFile, links
// replaced): the file is replaced only once every byte reached the disk, and
// stays as it was on any failure. A target that is no regular file is
// refused without being opened; a symbolic link there is replaced, the file
// it names is not touched.
bool writeWholeFile(const wxString& path, const std::string& bytes, wxString& reason);
