// A home folder of the test's own, so the app never sees the machine's user files: HOME and the XDG folders
// all point inside it.
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

export class Home {
  constructor(dir) {
    this.dir = dir;
    // Where the app keeps its settings, state and cookie files, and its default data folder.
    this.appDir = path.join(dir, 'Documents', 'Tavri', 'PasswordManager');
    this.dataDir = path.join(this.appDir, 'Data');
    this.settingsFile = path.join(this.appDir, 'settings.json');
    this.stateFile = path.join(this.appDir, 'state.json');
  }

  // The environment variables that put the app inside this home.
  env() {
    return {
      HOME: this.dir,
      XDG_CONFIG_HOME: path.join(this.dir, '.config'),
      XDG_DATA_HOME: path.join(this.dir, '.local', 'share'),
      XDG_CACHE_HOME: path.join(this.dir, '.cache'),
      XDG_STATE_HOME: path.join(this.dir, '.local', 'state'),
      XDG_RUNTIME_DIR: path.join(this.dir, '.runtime'),
    };
  }

  async create() {
    const env = this.env();
    for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME']) {
      await fs.mkdir(env[name], { recursive: true });
    }
    // Qt insists that the runtime folder belongs to the user alone.
    await fs.mkdir(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
    await fs.chmod(env.XDG_RUNTIME_DIR, 0o700);
    return this;
  }

  // Writes settings.json before the app starts; the app takes an existing file as confirmed, so it skips the
  // welcome page. Members left out are null, but for the data folder, which is the default one. A relay
  // double's address goes in TunnelServerUri, with no domain, so that the app asks no discovery.
  async writeSettings({ relayUrl, domain = null, apiKey = null, dataPath = this.dataDir, backupFolders = null,
    selectedBackupFolders = null, confirmed = false } = {}) {
    const settings = {
      TunnelServerDomain: domain,
      TunnelServerUri: relayUrl ?? null,
      ApiKey: apiKey,
      DataPath: dataPath,
      BackupFolders: backupFolders,
      SelectedBackupFolders: selectedBackupFolders,
      IsConfirmed: confirmed,
    };
    await this.writeSettingsText(JSON.stringify(settings, null, 2));
    return settings;
  }

  async writeSettingsText(text) {
    await fs.mkdir(this.appDir, { recursive: true });
    await fs.writeFile(this.settingsFile, text);
  }

  async readSettings() {
    return JSON.parse(await fs.readFile(this.settingsFile, 'utf8'));
  }

  // Every file under the home with its size and modification time, for "nothing on disk changed" checks.
  async snapshot(dir = this.dir) {
    const files = {};
    const walk = async (folder) => {
      let entries;
      try {
        entries = await fs.readdir(folder, { withFileTypes: true });
      } catch {
        return;
      }
      for (const entry of entries) {
        const full = path.join(folder, entry.name);
        if (entry.isDirectory()) {
          files[path.relative(dir, full) + '/'] = 'dir';
          await walk(full);
        } else {
          const stat = await fs.stat(full);
          files[path.relative(dir, full)] = `${stat.size}@${stat.mtimeMs}`;
        }
      }
    };
    await walk(dir);
    return files;
  }

  remove() {
    return fs.rm(this.dir, { recursive: true, force: true });
  }
}

// A new, empty home in the system's temporary folder.
export async function makeHome(prefix = 'tavri-e2e-') {
  return new Home(await fs.mkdtemp(path.join(os.tmpdir(), prefix))).create();
}
