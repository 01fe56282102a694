// The web back end's calls into the page (web_backend.cpp declares them;
// pre.js sets up the handlers on Module).
mergeInto(LibraryManager.library, {
  // SDL's audio and its callbacks use these two of emscripten's own.
  pyrokit_wait_frame__deps: ['$autoResumeAudioContext', '$dynCall', '$handleException', '$pyrokitFrames',
                              '$pyrokitQuietWhileStopped'],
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
    pyrokitQuietWhileStopped();
    pyrokitFrames.waiting = true;
    pyrokitFrames.until = Math.max(dueMs, performance.now());
    Asyncify.handleSleep(function(wakeUp) {
      function step() {
        if (performance.now() >= dueMs - 2) {
          pyrokitFrames.waiting = false;
          wakeUp();
        } else {
          requestAnimationFrame(step);
        }
      }
      requestAnimationFrame(step);
    });
  },
  // The frame loop's wait, as the sound card sees it: whether the program
  // waits for a frame, and from when that frame is overdue.
  $pyrokitFrames: {waiting: false, until: 0},
  // The emulated speaker is fed from the frame loop, so while the browser
  // draws no frames (a hidden tab, a minimised window) a note would sound
  // on and on: the sound card plays silence instead while the frame is
  // overdue by more than a quarter second or the page is hidden, and the
  // speaker goes on where it was when frames come again. The audio callback
  // is not called meanwhile; the speaker's timeline is set anew at the next.
  $pyrokitQuietWhileStopped__deps: ['$pyrokitFrames'],
  $pyrokitQuietWhileStopped: function() {
    var sdl = Module['SDL2'];
    var node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (!node || node.pyrokitQuiet) return;
    var fill = node['onaudioprocess'];
    node['onaudioprocess'] = function(e) {
      var stopped = (typeof document === 'object' && document.hidden) ||
                    (pyrokitFrames.waiting && performance.now() > pyrokitFrames.until + 250);
      if (!stopped) return fill.call(this, e);
      var out = e['outputBuffer'];
      for (var c = 0; c < out['numberOfChannels']; ++c) out['getChannelData'](c).fill(0);
    };
    node.pyrokitQuiet = true;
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
