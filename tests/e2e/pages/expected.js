// Shared by the end-to-end pages (after launcher-env.js): what the reference
// launcher answers under LAUNCHER_ENV, by its README.
var env = typeof LAUNCHER_ENV === "object" ? LAUNCHER_ENV : {};
var E_FAIL = -2147467259;
var LAUNCHER_NAMES = {
  StartGame: ["startgame"], HelloWorld: ["helloworld"], Hello: ["hello"],
  Get_InstallHost: ["get_installhost", "installhost"], Update: ["update"],
  Put_AuthenticationTicket: ["put_authenticationticket", "authenticationticket"]
};

function launcherFails(method) {
  if (env.TOVASK_LAUNCHER_FAIL === undefined) return false;
  var items = env.TOVASK_LAUNCHER_FAIL.toLowerCase().split(",");
  for (var i = 0; i < items.length; i++) {
    var item = items[i].trim();
    if (item === "all" || LAUNCHER_NAMES[method].indexOf(item) >= 0) return true;
  }
  return false;
}

function status(method) {
  if (launcherFails(method)) return E_FAIL;
  var chosen = env.TOVASK_LAUNCHER_STATUS;
  return chosen === undefined ? 0 : Number(chosen) | 0;
}

// At most 2047 bytes of UTF-8, never half a character.
function cutUtf8(text) {
  var out = "", bytes = 0;
  for (var i = 0; i < text.length; i++) {
    var ch = text[i];
    if (/[\ud800-\udbff]/.test(ch) && i + 1 < text.length) ch += text[++i];
    var size = unescape(encodeURIComponent(ch)).length;
    if (bytes + size > 2047) break;
    out += ch;
    bytes += size;
  }
  return out;
}

function text(method, variable, fallback, errorText) {
  if (launcherFails(method)) return errorText;
  return cutUtf8(env[variable] === undefined ? fallback : env[variable]);
}
