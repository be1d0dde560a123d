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

// The page's content folder gains files only when a package or a downloaded file lands, each
// reported here; until the next landing a look-up in it gives the same answer. 0 where files
// may come and go at any time (natively, the unit tests): then nothing may be remembered.
unsigned ContentGeneration();
void ContentLanded();

// Tests: pretend a package is on its way.
void SetContentStreamingForTest(bool streaming);
// Tests: pretend the content folder is the page's (ContentGeneration counts landings).
void SetPageContentForTest(bool page);

}  // namespace sg::platform
