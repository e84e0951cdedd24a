" kordal: comments start with ; or // and run to the end of the line.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=;\ %s
setlocal comments=:;,://
setlocal formatoptions-=t
" A new file is written in Shift-JIS, as the game reads it.
if &fileencoding ==# '' && line('$') == 1 && getline(1) ==# ''
  setlocal fileencoding=cp932
endif

let b:undo_ftplugin = 'setlocal commentstring< comments< formatoptions< fileencoding<'
