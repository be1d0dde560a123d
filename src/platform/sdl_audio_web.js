// Emscripten library for the web build: SDL's audio backend calls runtime helpers that only
// a dependency pulls into the output (resuming the page's audio on the first touch, click or
// key; calling the sound callback). sdl_audio.cpp calls this empty function to bring them in.
mergeInto(LibraryManager.library, {
  sg_audio_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  sg_audio_runtime: function () {},
});
