-- Neovim as the language server's client: opens $KORVEL2_BOT, starts $KORVEL2_LSP for it and
-- writes to $KORVEL2_OUT what a writer would see: the diagnostics, the hover over the place
-- $KORVEL2_HOVER ("line:column", from 0) and the completion after $KORVEL2_COMPLETE.
local out = {}
local function say(line) table.insert(out, line) end

vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('KORVEL2_BOT')))
local buffer = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({
  name = 'korvel2',
  cmd = { os.getenv('KORVEL2_LSP') },
  root_dir = vim.fn.getcwd(),
})
vim.lsp.buf_attach_client(buffer, client)

if not vim.wait(20000, function() return #vim.diagnostic.get(buffer) > 0 end, 20) then
  say('no diagnostics')
end
for _, d in ipairs(vim.diagnostic.get(buffer)) do
  say(string.format('diagnostic %d:%d severity %d %s', d.lnum + 1, d.col + 1, d.severity, d.message:gsub('\n', ' | ')))
end

local function ask(method, line, character)
  local params = { textDocument = vim.lsp.util.make_text_document_params(buffer), position = { line = line, character = character } }
  local replies = vim.lsp.buf_request_sync(buffer, method, params, 20000) or {}
  for _, reply in pairs(replies) do
    if reply.result then return reply.result end
  end
end

local function place(name)
  local line, character = os.getenv(name):match('(%d+):(%d+)')
  return tonumber(line), tonumber(character)
end

local hover = ask('textDocument/hover', place('KORVEL2_HOVER'))
say('hover ' .. (hover and hover.contents.value:match('[^\n]*\n\n[^\n]*'):gsub('\n\n', ' | ') or 'none'))

local completion = ask('textDocument/completion', place('KORVEL2_COMPLETE'))
local labels = {}
for _, item in ipairs(completion and (completion.items or completion) or {}) do table.insert(labels, item.label) end
say('completion ' .. table.concat(labels, ' '))
say('encoding ' .. vim.lsp.get_client_by_id(client).offset_encoding)

vim.fn.writefile(out, os.getenv('KORVEL2_OUT'))
vim.lsp.stop_client(client)
vim.cmd('qall!')
