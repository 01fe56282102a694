// The web back end's calls into the page (web_backend.cpp declares them;
// pre.js sets up the handlers on Module).
mergeInto(LibraryManager.library, {
  // SDL's audio and its callbacks use these two of emscripten's own.
  pyrokit_wait_frame__deps: ['$autoResumeAudioContext', '$dynCall', '$handleException'],
  // One frame's suspend (ASYNCIFY): at least one animation frame, and as
  // many more as a display faster than the game's rate needs.
  pyrokit_wait_frame: function(dueMs) {
    // main returns from inside a rewind, where nothing would end the
    // program: its status ends it here, as it would without suspends.
    if (!Asyncify.asyncPromiseHandlers) {
      Asyncify.asyncPromiseHandlers = {
        resolve: function(status) {
          // Nothing is left to wait for: end as emscripten_force_exit does.
          noExitRuntime = false;
          runtimeKeepaliveCounter = 0;
          try {
            exit(status);
          } catch (e) {
            if (!(e instanceof ExitStatus)) throw e;
          }
        },
        reject: function(error) { handleException(error); },
      };
    }
    Asyncify.handleSleep(function(wakeUp) {
      function step() {
        if (performance.now() >= dueMs - 2) wakeUp();
        else requestAnimationFrame(step);
      }
      requestAnimationFrame(step);
    });
  },
  pyrokit_page_message: function(caption, text) {
    if (Module.pyrokitMessage) Module.pyrokitMessage(UTF8ToString(caption), UTF8ToString(text));
  },
  pyrokit_toggle_fullscreen: function() {
    if (Module.pyrokitToggleFullscreen) Module.pyrokitToggleFullscreen();
  },
  pyrokit_shot_requested: function() {
    var asked = Module.pyrokitShotRequested ? 1 : 0;
    Module.pyrokitShotRequested = false;
    return asked;
  },
  pyrokit_download: function(path, name) {
    if (Module.pyrokitDownload) Module.pyrokitDownload(UTF8ToString(path), UTF8ToString(name));
  },
});
