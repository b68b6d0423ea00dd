// Runs in the page before the program's main() (emcc --pre-js).
//
// The data folder (the preference store's home) lives on the browser's IndexedDB: it is mounted
// with IDBFS and filled from IndexedDB first, so the program finds last visit's files as a
// desktop build finds them on disk. Every change the program makes there -- a file written and
// closed, a rename (the store's save ends with one), a removal -- is written back to IndexedDB
// right after the frame that made it, with no call from the program. Module.kbDataDir names the
// folder (the page sets it; it is where the program's defaultDataDir() points in a page).
//
// A save is on the in-memory file system when the program's write returns and in IndexedDB a few
// milliseconds later: a tab closed in between loses that last save (pagehide starts a last
// write-back, which the browser may or may not finish).

// Extra command-line arguments from the address, separated by spaces (kerbloom.html?args=--ads%20none)
// or, for arguments with spaces in them, as a JSON list (?args=["--scene","GamePlay 2"]).
if (typeof location !== 'undefined' && typeof document !== 'undefined') {
  var kbArgs = new URLSearchParams(location.search).get('args');
  if (kbArgs) {
    var kbList = kbArgs.charAt(0) === '[' ? JSON.parse(kbArgs) : kbArgs.split(' ').filter(Boolean);
    Module.arguments = (Module.arguments || []).concat(kbList);
  }
}

Module.preRun = Module.preRun || [];
if (!Array.isArray(Module.preRun)) Module.preRun = [Module.preRun];
Module.preRun.push(function () {
  // Without WebGL2 the game cannot draw; say so instead of starting.
  if (!document.createElement('canvas').getContext('webgl2')) {
    var why = 'This browser offers no WebGL2, which the game needs to draw.';
    if (Module.kbFail) Module.kbFail(why);
    throw new Error(why);
  }
  var dir = Module.kbDataDir || '/home/web_user/.local/share/kerbloom';
  FS.mkdirTree(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('kb-idbfs');
  FS.syncfs(true, function (err) {
    if (err) console.error('error: the saved data could not be read from IndexedDB (' + err + '); starting without it');
    kbWatch(dir);
    removeRunDependency('kb-idbfs');
  });
});

// One write-back at a time: a change while another is on its way is folded into one more pass
// after it, so the last change always reaches IndexedDB and passes never overlap.
var kbPersistBusy = false, kbPersistAgain = false, kbPersistQueued = false;
Module.kbPersistCount = 0;
Module.kbPersist = function () {
  if (kbPersistBusy) {
    kbPersistAgain = true;
    return;
  }
  kbPersistBusy = true;
  kbPersistAgain = false;
  FS.syncfs(false, function (err) {
    if (err) console.error('error: the saved data could not be written to IndexedDB (' + err + ')');
    kbPersistBusy = false;
    Module.kbPersistCount++;
    if (kbPersistAgain) Module.kbPersist();
  });
};

function kbWatch(dir) {
  var inDir = function (path) { return typeof path === 'string' && (path === dir || path.indexOf(dir + '/') === 0); };
  // Changes of one frame go in one pass, started once the frame has returned to the browser.
  var changed = function () {
    if (kbPersistQueued) return;
    kbPersistQueued = true;
    setTimeout(function () {
      kbPersistQueued = false;
      Module.kbPersist();
    }, 0);
  };
  var close = FS.close, rename = FS.rename, unlink = FS.unlink;
  FS.close = function (stream) {
    var wrote = stream && (stream.flags & 3) !== 0 && inDir(stream.path);
    var r = close.apply(this, arguments);
    if (wrote) changed();
    return r;
  };
  FS.rename = function (from, to) {
    var r = rename.apply(this, arguments);
    if (inDir(from) || inDir(to)) changed();
    return r;
  };
  FS.unlink = function (path) {
    var r = unlink.apply(this, arguments);
    if (inDir(path)) changed();
    return r;
  };
  window.addEventListener('pagehide', function () {
    if (kbPersistQueued) Module.kbPersist();
  });
}
