" Vim syntax for kordal, the bot language of KORVEL II.
" Names are two letters found wherever they stand (exmp is ex and mp), case does not count, and
" a ; or // starts a comment even inside a string literal, as the game's loader reads them.
if exists('b:current_syntax')
  finish
endif

syntax case ignore

syntax match kordalNumber /\d\+/
syntax match kordalOperator /[-+*/,#%"\\<>=!&|^~$.'`_]/
syntax match kordalUserVariable /[xyzw]\d*/
" Constants first: at one place a system variable wins, as in the loader.
syntax match kordalConstant /ms\|bd\|mv\|hw\|vw\|gs\|pi\|mr/
syntax match kordalSystemVariable /mx\|my\|vx\|vy\|ex\|ey\|fx\|fy\|bx\|by\|dx\|dy\|ti\|ro\|mp\|ep\|nc\|ri\|fm\|dl\|kd\|kr\|kb\|kn\|vs/
syntax match kordalControl /bk\|re\|di/
syntax match kordalStatement /f?\|??\|?@\|?\|:\|@/
syntax match kordalDelimiter /[\[\]{}()]/

syntax match kordalEscape /\\x\x\x\|\\./ contained
syntax match kordalComment /;.*$\|\/\/.*$/ contains=@Spell
syntax match kordalHeader /\%1l;.*$\|\%2l;.*$/
syntax region kordalString matchgroup=kordalStatement start=/?"/ skip=/\\"/ end=/"/ contains=kordalEscape,kordalComment

highlight default link kordalNumber Number
highlight default link kordalOperator Operator
highlight default link kordalUserVariable Identifier
highlight default link kordalConstant Constant
highlight default link kordalSystemVariable Special
highlight default link kordalControl Type
highlight default link kordalStatement Statement
highlight default link kordalDelimiter Delimiter
highlight default link kordalEscape SpecialChar
highlight default link kordalComment Comment
highlight default link kordalHeader PreProc
highlight default link kordalString String

let b:current_syntax = 'kordal'
