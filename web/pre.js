// Runs before the program's main(): the data folder (the preference store's home) is mounted on
// the browser's IndexedDB and filled from it first, so the program finds last visit's files as
// a desktop build finds them on disk. Module.kbPersist() writes the folder back; the program
// calls it after each save. Module.kbDataDir names the folder (the page sets it).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = Module.kbDataDir || '/home/web_user/.local/share/kerbloom';
  FS.mkdirTree(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('kb-idbfs');
  FS.syncfs(true, function (err) {
    if (err) console.error('error: the saved data could not be read from IndexedDB (' + err + '); starting without it');
    removeRunDependency('kb-idbfs');
  });
});

// One write-back at a time: a save while another is on its way is folded into one more pass
// after it, so the last save always reaches IndexedDB and passes never overlap.
(function () {
  var busy = false, again = false;
  function pass() {
    busy = true;
    again = false;
    FS.syncfs(false, function (err) {
      if (err) console.error('error: the saved data could not be written to IndexedDB (' + err + ')');
      busy = false;
      Module.kbPersistCount = (Module.kbPersistCount || 0) + 1;
      if (again) pass();
      else if (Module.onPersisted) Module.onPersisted();
    });
  }
  Module.kbPersist = function () {
    if (busy) again = true;
    else pass();
  };
})();
