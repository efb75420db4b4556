// SPDX-License-Identifier: MIT
// A stand-in for Plasma's desktop scripting interface, knowing only the names its
// documentation gives: desktops(), and on each desktop wallpaperPlugin, currentConfigGroup
// and writeConfig(key, value). Reads a script on standard input, runs it, and prints every
// writeConfig as [desktop, group, key, value] in JSON. Any other name throws.
'use strict';
const fs = require('fs');
const vm = require('vm');

const writes = [];
function desktop(index, plugin) {
    const state = { wallpaperPlugin: plugin, currentConfigGroup: [] };
    const api = {
        get wallpaperPlugin() { return state.wallpaperPlugin; },
        set wallpaperPlugin(value) { state.wallpaperPlugin = value; },
        get currentConfigGroup() { return state.currentConfigGroup; },
        set currentConfigGroup(value) {
            if (!Array.isArray(value)) throw new TypeError('currentConfigGroup takes an array');
            state.currentConfigGroup = value;
        },
        writeConfig(key, value) {
            if (arguments.length !== 2) throw new TypeError('writeConfig takes a key and a value');
            writes.push([index, state.currentConfigGroup.join('/'), key, value]);
        },
    };
    return new Proxy(api, {
        get(target, name) {
            if (!(name in target)) throw new ReferenceError('not in the scripting interface: ' + String(name));
            return target[name];
        },
        set(target, name, value) {
            if (!(name in target)) throw new ReferenceError('not in the scripting interface: ' + String(name));
            target[name] = value;
            return true;
        },
    });
}
const all = [desktop(0, 'org.kde.image'), desktop(1, 'org.kde.slideshow'), desktop(2, 'org.kde.image')];
const context = vm.createContext({ desktops: () => all });
vm.runInContext(fs.readFileSync(0, 'utf8'), context);
process.stdout.write(JSON.stringify(writes));
