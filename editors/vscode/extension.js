// The kordal extension: starts korvel2_lsp for .kdl files and hands it the kordal settings.
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const config = vscode.workspace.getConfiguration('kordal');
  const serverOptions = { command: config.get('server.path') || 'korvel2_lsp', args: [] };
  const clientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'kordal' },
      { scheme: 'untitled', language: 'kordal' },
    ],
    initializationOptions: {
      lineWeights: config.get('lineWeights'),
      encoding: config.get('encoding'),
      exploreDelay: config.get('exploreDelay'),
    },
    // Changes of the kordal.* settings reach the server as workspace/didChangeConfiguration.
    synchronize: { configurationSection: 'kordal' },
  };
  client = new LanguageClient('kordal', 'kordal', serverOptions, clientOptions);
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
