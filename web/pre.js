// Runs in the page before the program's main() (emcc --pre-js).
//
// The data folder (the preference store's home) lives on the browser's IndexedDB: it is mounted
// with IDBFS and filled from IndexedDB first, so the program finds last visit's files as a
// desktop build finds them on disk. Every change the program makes there -- a file written and
// closed, a rename (the store's save ends with one), a removal, a folder made or removed -- is
// written to IndexedDB as soon as the frame that made it returns, with no call from the program:
// the changed entries, in one transaction, started before the browser does anything else (a tab
// closed right after a save then still has it). A page that is hidden or left (visibilitychange,
// pagehide) writes back whatever is pending at once, and the whole folder once more.
// Module.kbDataDir names the folder (the page sets it; it is where the program's defaultDataDir()
// points in a page).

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

// Write-backs finished, and changes not yet in IndexedDB (the tests wait for these after a save).
Module.kbPersistCount = 0;
Module.kbChanges = 0;
Module.kbWritesPending = function () { return 0; };

function kbWatch(dir) {
  var inDir = function (path) { return typeof path === 'string' && (path === dir || path.indexOf(dir + '/') === 0); };
  var dirty = new Set();
  var queued = false, inFlight = 0;
  Module.kbWritesPending = function () { return dirty.size + inFlight; };

  // The changed paths of the data folder (with the folders above them, which a later load needs
  // before their files), as IndexedDB has them from now on: the entry as it is in the page's file
  // system, or none. IndexedDB runs transactions on one store in the order they were started, so
  // write-backs never overtake one another.
  function writeBack(paths, why) {
    if (!paths.length) return;
    var entries = new Map();
    paths.forEach(function (path) {
      for (var p = path; inDir(p) && p !== dir; p = PATH.dirname(p)) {
        if (!entries.has(p)) entries.set(p, null);
      }
    });
    entries.forEach(function (unused, path) {
      IDBFS.loadLocalEntry(path, function (err, entry) { entries.set(path, err ? null : entry); });
    });
    IDBFS.getDB(dir, function (err, db) {
      var fail = function (e) {
        console.error('error: the saved data could not be written to IndexedDB (' + why + ': ' + e + ')');
      };
      if (err) return fail(err);
      try {
        var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var store = tx.objectStore(IDBFS.DB_STORE_NAME);
        entries.forEach(function (entry, path) {
          if (entry) store.put(entry, path);
          else store.delete(path);
        });
        inFlight++;
        tx.oncomplete = function () {
          inFlight--;
          Module.kbPersistCount++;
        };
        tx.onabort = function () {
          inFlight--;
          fail(tx.error || 'aborted');
        };
        // Sent now, not when the page next goes idle: a page about to be closed still commits it.
        if (tx.commit) tx.commit();
      } catch (e) {
        fail(e);
      }
    });
  }

  // The changes of one frame go in one transaction, started once the frame has returned.
  function changed(path) {
    Module.kbChanges++;
    dirty.add(path);
    if (queued) return;
    queued = true;
    queueMicrotask(flush);
  }
  function flush() {
    queued = false;
    var paths = Array.from(dirty);
    dirty.clear();
    writeBack(paths, 'after a change');
  }
  // Every file and folder of the data folder, and whatever IndexedDB holds that is gone from it.
  function writeAll(why) {
    flush();
    IDBFS.getLocalSet({ mountpoint: dir }, function (err, local) {
      if (err) return console.error('error: the data folder could not be listed (' + err + ')');
      writeBack(Object.keys(local.entries), why);
    });
  }

  var close = FS.close, rename = FS.rename, unlink = FS.unlink, mkdir = FS.mkdir, rmdir = FS.rmdir;
  FS.close = function (stream) {
    var path = stream && stream.path;
    var wrote = stream && (stream.flags & 3) !== 0 && inDir(path);
    var r = close.apply(this, arguments);
    if (wrote) changed(path);
    return r;
  };
  FS.rename = function (from, to) {
    var r = rename.apply(this, arguments);
    if (inDir(from)) changed(from);
    if (inDir(to)) changed(to);
    return r;
  };
  FS.unlink = function (path) {
    var r = unlink.apply(this, arguments);
    if (inDir(path)) changed(path);
    return r;
  };
  FS.mkdir = function (path) {
    var r = mkdir.apply(this, arguments);
    if (inDir(path)) changed(path);
    return r;
  };
  FS.rmdir = function (path) {
    var r = rmdir.apply(this, arguments);
    if (inDir(path)) changed(path);
    return r;
  };
  // The page may not come back: a tab switched away from can be discarded, a page left is gone.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') writeAll('page hidden');
  });
  window.addEventListener('pagehide', function () { writeAll('page left'); });
  Module.kbWriteAll = writeAll;
}
