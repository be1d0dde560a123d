// Content that arrives after start-up: the web page fetches a second package once its first
// frame is up (web/packages.txt). Natively every file is on disk from the start.
#pragma once

#include <functional>

namespace sg::platform {

// True while a later package is on its way.
bool ContentStreaming();

// Runs `fn` on the main thread once the package has landed. Returns false, without keeping
// `fn`, when nothing is coming.
bool WhenContentStreamed(std::function<void()> fn);

// The page (or a test) reports that the package is in the file system.
void ContentStreamLanded();

// Tests: pretend a package is on its way.
void SetContentStreamingForTest(bool streaming);

}  // namespace sg::platform
