" Loads the kordal syntax for each file named in $KORVEL2_FILES (in Vim or Neovim, run with -es)
" and writes, per file, its filetype, the syntax loaded and any error to $KORVEL2_OUT; then the
" syntax group of a few places of the first file, to show that the groups apply.
let s:out = []
for s:file in split($KORVEL2_FILES)
  let v:errmsg = ''
  execute 'edit ' . fnameescape(s:file)
  call add(s:out, fnamemodify(s:file, ':t') . ' ' . &filetype . ' ' . get(b:, 'current_syntax', '-') . ' ' . (v:errmsg ==# '' ? 'ok' : v:errmsg))
  bwipeout!
endfor
execute 'edit ' . fnameescape(split($KORVEL2_FILES)[0])
for [s:line, s:col] in [[1, 1], [2, 3], [3, 1], [3, 2], [3, 4], [3, 8], [3, 10], [4, 1]]
  call add(s:out, s:line . ':' . s:col . ' ' . synIDattr(synID(s:line, s:col, 1), 'name'))
endfor
call writefile(s:out, $KORVEL2_OUT)
qall!
