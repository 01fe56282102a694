// The page's side of the web back end, run before the program starts: the
// options from the page's address, the files they name, the settings kept
// in IndexedDB, the full-screen toggle, messages and downloads. Under node
// the program reads its options from the command line and its files from
// the working folder, as the desktop program does.
/* global Module, FS, IDBFS, NODEFS, PATH_FS, addRunDependency, removeRunDependency */

// (emscripten's own ENVIRONMENT_IS_* are set only after this file has run.)
var kPyrokitInPage = typeof window === 'object';
var kPyrokitUnderNode = typeof process === 'object' && typeof process.versions === 'object' &&
                        typeof process.versions.node === 'string';

var pyrokitPage = (typeof window !== 'undefined' && window.pyrokitPage) || {};

// Options that name a file the program reads: fetched from beside the page.
var kPyrokitInputOptions = ['input', 'playdemo', 'timedemo'];
// Where the settings live: emscripten's home, under .config as on a desktop.
var kPyrokitSettings = '/home/web_user/.config';
// The page's working folder: the files options name, and what it writes.
var kPyrokitWork = '/page';

// ?seed=5&screen=battle&window -> --seed 5 --screen battle --window; ?R is
// the desktop's /R (the 640 x 400 screen).
function pyrokitArgumentsFrom(search) {
  var args = [];
  var inputs = [];
  new URLSearchParams(search).forEach(function(value, key) {
    if ((key === 'R' || key === 'r') && value === '') {
      args.push('/R');
      return;
    }
    if (!/^[a-z][a-z0-9-]*$/.test(key)) return;
    args.push('--' + key);
    if (value !== '') args.push(value);
    if (kPyrokitInputOptions.indexOf(key) >= 0 && value !== '') inputs.push(value);
  });
  return {args: args, inputs: inputs};
}

// A file name the page may fetch and write: relative, inside its folder.
function pyrokitSafeName(name) {
  return name !== '' && name[0] !== '/' && !/^[a-z]+:/i.test(name) &&
         name.split('/').indexOf('..') < 0;
}

function pyrokitMakeParents(path) {
  var parts = path.split('/');
  var dir = '';
  for (var i = 0; i + 1 < parts.length; ++i) {
    dir += (i > 0 ? '/' : '') + parts[i];
    if (dir !== '' && !FS.analyzePath(dir).exists) FS.mkdir(dir);
  }
}

Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  if (kPyrokitUnderNode) {
    // The host's files, with the working folder where node was started.
    FS.mkdir('/host');
    FS.mount(NODEFS, {root: '/'}, '/host');
    FS.chdir('/host' + process.cwd());
    return;
  }
  FS.mkdir(kPyrokitWork);
  FS.chdir(kPyrokitWork);

  // The settings and the game's own settings file: IndexedDB, read in
  // before the program starts, written back after each save (the save
  // renames its finished file into place: FS.rename below).
  FS.mkdir(kPyrokitSettings);
  FS.mount(IDBFS, {}, kPyrokitSettings);
  addRunDependency('pyrokit-settings');
  FS.syncfs(true, function(error) {
    if (error) Module.printErr('pyrokit: the saved settings cannot be read: ' + error);
    removeRunDependency('pyrokit-settings');
  });
  var syncing = false, again = false;
  function saveSettings() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function(error) {
      syncing = false;
      if (error) Module.printErr('pyrokit: the settings cannot be kept: ' + error);
      pyrokitPage.settingsSaved = (pyrokitPage.settingsSaved || 0) + 1;
      if (again) { again = false; saveSettings(); }
    });
  }
  var rename = FS.rename;
  FS.rename = function(oldPath, newPath) {
    rename(oldPath, newPath);
    if (PATH_FS.resolve(newPath).indexOf(kPyrokitSettings + '/') === 0) saveSettings();
  };

  // The files the options name, from beside the page.
  pyrokitPage.options.inputs.forEach(function(name) {
    if (!pyrokitSafeName(name)) return;
    var dep = 'pyrokit-file ' + name;
    addRunDependency(dep);
    fetch(name).then(function(response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function(data) {
      pyrokitMakeParents(name);
      FS.writeFile(name, new Uint8Array(data));
    }).catch(function(error) {
      // The program says what is missing, as it does on a desktop.
      Module.printErr('pyrokit: ' + name + ' cannot be fetched: ' + error.message);
    }).then(function() {
      removeRunDependency(dep);
    });
  });

  // The program starts with the player's click: it unlocks the audio too.
  if (!pyrokitPage.started) {
    addRunDependency('pyrokit-click');
    pyrokitPage.start = function() {
      if (pyrokitPage.started) return;
      pyrokitPage.started = true;
      removeRunDependency('pyrokit-click');
    };
  }
});

Module.onRuntimeInitialized = function() {
  // The program finds its data beside itself: /game.
  FS.symlink('/game/pyrokit', '/proc/self/exe');
  // The data is the page's: settings go to the user's folder, as they do
  // from a desktop's read-only program folder.
  FS.chmod('/game', 365);  // 0555
};

if (kPyrokitUnderNode) {
  // The .wasm and the data package lie beside the script, wherever node
  // was started; this emscripten would fetch the .wasm as a URL.
  Module.locateFile = function(name) { return require('path').join(__dirname, name); };
  Module.wasmBinary = require('fs').readFileSync(Module.locateFile('pyrokit.wasm'));
}

if (kPyrokitInPage) {
  pyrokitPage.options = pyrokitArgumentsFrom(location.search);
  Module.arguments = pyrokitPage.options.args;
  Module.canvas = document.getElementById('canvas');
  Module.print = function(text) {
    console.log(text);
    if (pyrokitPage.log) pyrokitPage.log(text);
  };
  Module.printErr = function(text) {
    console.warn(text);
    if (pyrokitPage.log) pyrokitPage.log(text);
    if (pyrokitPage.noteError) pyrokitPage.noteError(text);
  };
  Module.onExit = function(status) {
    pyrokitPage.exitStatus = status;
    if (pyrokitPage.ended) pyrokitPage.ended(status);
  };
  Module.pyrokitMessage = function(caption, text) {
    if (pyrokitPage.message) pyrokitPage.message(caption, text);
  };
  Module.pyrokitToggleFullscreen = function() {
    if (pyrokitPage.toggleFullscreen) pyrokitPage.toggleFullscreen();
  };
  Module.pyrokitDownload = function(path, name) {
    var blob = new Blob([FS.readFile(path)], {type: 'image/png'});
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(a.href); }, 10000);
  };
  // What the program wrote (--state, --screenshot, --trace, --record ...),
  // read back out of the page's folder.
  pyrokitPage.readFile = function(name) {
    return FS.readFile(name.indexOf('/') === 0 ? name : kPyrokitWork + '/' + name);
  };
  pyrokitPage.readText = function(name) {
    return new TextDecoder().decode(pyrokitPage.readFile(name));
  };
  pyrokitPage.requestScreenshot = function() { Module.pyrokitShotRequested = true; };
  window.pyrokitPage = pyrokitPage;
}
