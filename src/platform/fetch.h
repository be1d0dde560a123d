// Downloads a file next to the page into the virtual file system (web only:
// natively every file is already on disk, so nothing is fetched).
#pragma once

#include <functional>
#include <string>

namespace sg::platform {

// Called once, on the main thread between frames: ok, or why not.
using FetchDone = std::function<void(bool ok, const std::string& error)>;

// Starts fetching `url` (relative to the page) into `destPath`. Returns false,
// without calling `done`, when this platform cannot fetch.
bool FetchFileAsync(const std::string& url, const std::string& destPath, FetchDone done);

// Downloads started and not yet finished.
int FetchesPending();

}  // namespace sg::platform
