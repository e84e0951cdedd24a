" kordal, the bot language of KORVEL II: files ending in .kdl.
" The game's files are Shift-JIS: read a .kdl file as UTF-8 when it is, else as CP932.
" Vim 9 calls .kdl files "kdl" (another language): the filetype is set, not only offered.
autocmd BufNewFile,BufRead *.kdl set filetype=kordal
autocmd BufReadPre *.kdl let g:kordal_fileencodings = &fileencodings | set fileencodings=ucs-bom,utf-8,cp932
autocmd BufReadPost *.kdl if exists('g:kordal_fileencodings') | let &fileencodings = g:kordal_fileencodings | unlet g:kordal_fileencodings | endif
