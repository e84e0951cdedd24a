// The page around the canvas: the picture's scale, full screen, the files of drive A: (add,
// download) and the program's output. The module's side is module_page.js (the global korvel2).
(function () {
  'use strict';

  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  var status = document.getElementById('status');
  var scaleChoice = document.getElementById('scale');
  var filesPanel = document.getElementById('files');
  var outputPanel = document.getElementById('output');
  var outputText = document.getElementById('output-text');

  // --- The picture's scale ---------------------------------------------------------------------
  // The choice goes to the module, which lays the canvas out as the window is laid out
  // (platform/host/picture_scale.hpp); the page only says how much room there is.

  var SCALE_KEY = 'korvel2.scale', SHAPE_KEY = 'korvel2.shape';
  var shapeChoice = document.getElementById('shape');
  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }
  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) { /* private mode */ }
  }
  scaleChoice.value = stored(SCALE_KEY) || 'auto';
  var shape = stored(SHAPE_KEY);
  shapeChoice.checked = shape === '4:3';

  function chooseScale() {
    var chosenShape = stored(SHAPE_KEY);
    korvel2.setScale(scaleChoice.value, chosenShape === null ? null : chosenShape === '4:3');
  }
  scaleChoice.addEventListener('change', function () {
    store(SCALE_KEY, scaleChoice.value);
    chooseScale();
    scaleChoice.blur();
    canvas.focus();
  });
  shapeChoice.addEventListener('change', function () {
    store(SHAPE_KEY, shapeChoice.checked ? '4:3' : '16:10');
    chooseScale();
    shapeChoice.blur();
    canvas.focus();
  });
  function fitCanvas() { korvel2.roomChanged(); }
  new ResizeObserver(fitCanvas).observe(stage);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  chooseScale();

  // --- Full screen ------------------------------------------------------------------------------

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () { /* refused: stays */ });
    canvas.focus();
  }
  document.getElementById('fullscreen').addEventListener('click', function (e) {
    e.currentTarget.blur();
    toggleFullScreen();
  });
  korvel2.on('fullscreen', toggleFullScreen);

  // --- Panels -----------------------------------------------------------------------------------

  function panelButton(buttonId, panel, onOpen) {
    var button = document.getElementById(buttonId);
    button.addEventListener('click', function () {
      panel.hidden = !panel.hidden;
      button.setAttribute('aria-expanded', String(!panel.hidden));
      button.blur();
      if (!panel.hidden && onOpen) onOpen();
      fitCanvas();
      canvas.focus();
    });
  }

  var downloads = [];  // object URLs of the list shown, given back when it is drawn again
  function showFiles() {
    if (filesPanel.hidden) return;
    document.getElementById('dir').textContent = korvel2.programDir;
    var body = document.getElementById('file-list');
    downloads.forEach(function (url) { URL.revokeObjectURL(url); });
    downloads = [];
    body.textContent = '';
    var files;
    try { files = korvel2.listFiles(); } catch (e) { return; }
    files.forEach(function (file) {
      var row = body.insertRow();
      row.insertCell().textContent = file.name;
      var size = row.insertCell();
      size.className = 'size';
      size.textContent = String(file.size);
      var link = document.createElement('a');
      link.textContent = 'download';
      link.download = file.name.split('/').pop();
      link.addEventListener('click', function () {
        var url = URL.createObjectURL(new Blob([korvel2.readFile(file.name)], { type: 'application/octet-stream' }));
        downloads.push(url);
        link.href = url;
      });
      link.href = '#';
      row.insertCell().appendChild(link);
    });
  }
  panelButton('files-button', filesPanel, showFiles);
  panelButton('output-button', outputPanel, null);
  setInterval(showFiles, 2000);

  function addFiles(list) {
    Array.prototype.forEach.call(list, function (file) {
      file.arrayBuffer().then(function (bytes) {
        var refused = korvel2.addFile(file.name, new Uint8Array(bytes));
        note(refused ? refused : file.name + ' added to ' + korvel2.programDir, !!refused);
        showFiles();
      });
    });
  }
  var picker = document.getElementById('picker');
  picker.addEventListener('change', function () {
    addFiles(picker.files);
    picker.value = '';
    canvas.focus();
  });
  document.addEventListener('dragover', function (e) {
    if (!e.dataTransfer || Array.prototype.indexOf.call(e.dataTransfer.types, 'Files') < 0) return;
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', function () { document.body.classList.remove('dropping'); });
  document.addEventListener('drop', function (e) {
    document.body.classList.remove('dropping');
    if (!e.dataTransfer || !e.dataTransfer.files.length) return;
    e.preventDefault();
    addFiles(e.dataTransfer.files);
  });

  // --- Output and status --------------------------------------------------------------------------

  function note(text, error) {
    outputText.appendChild(document.createTextNode(text + '\n'));
    if (outputText.childNodes.length > 2000) outputText.removeChild(outputText.firstChild);
    if (error) {
      outputPanel.hidden = false;
      document.getElementById('output-button').setAttribute('aria-expanded', 'true');
      fitCanvas();
    }
  }
  korvel2.on('output', function (line) { note(line.text, line.error); });

  var shown = false;
  korvel2.on('present', function () {
    if (shown) return;
    shown = true;
    status.textContent = '';
    canvas.focus();
  });
  canvas.addEventListener('pointerdown', function () { canvas.focus(); });

  korvel2.on('exit', function (code) {
    status.textContent = 'The game has ended' + (code ? ' (exit code ' + code + ')' : '') + '. ';
    var again = document.createElement('button');
    again.type = 'button';
    again.textContent = 'Play again';
    again.addEventListener('click', function () { location.reload(); });
    status.appendChild(again);
    if (code) note('The game ended with exit code ' + code + '.', true);
    showFiles();
  });
})();
