// browser_host: loads one test page into QtWebKit with NPAPI plug-ins enabled and
// turns the verdict the page prints on its console into the process exit status.
//
//   browser_host --page FILE --base-url URL [--plugin-dir DIR]
//                [--screenshot OUT.png] [--timeout SECONDS] [--size WxH]   (--help)
//
// Exit status: 0 page said "VERDICT: PASS", 1 page said "VERDICT: FAIL <reason>",
// 2 no verdict before the timeout, 3 the page could not be loaded, 4 bad usage.

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

enum ExitStatus { kPass = 0, kFail = 1, kTimeout = 2, kLoadFailed = 3, kUsage = 4 };

// The page's output, one line per message (newlines escaped) and flushed at
// once, so that a runner reading it sees every line even if the page hangs.
void printLine(const QString& line) {
  QString oneLine = line;
  oneLine.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  std::fputs(oneLine.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void printError(const QString& line) {
  std::fprintf(stderr, "browser_host: %s\n", line.toUtf8().constData());
  std::fflush(stderr);
}

struct Options {
  QString page;
  QUrl baseUrl;
  QString pluginDir;
  QString screenshot;
  int timeoutMs = 30000;
  QSize size{1024, 768};
};

// Parsed before QApplication exists because QTWEBKIT_PLUGIN_PATH must be set first.
// Returns -1 to go on, else the exit status (0 after --help).
int parseOptions(int argc, char** argv, Options& opts) {
  // The parser's help text needs an application object; a plain one, on
  // copies of the arguments, is gone again before QApplication is made.
  int appArgc = argc;
  std::vector<char*> appArgv(argv, argv + argc + 1);
  QCoreApplication parsingApp(appArgc, appArgv.data());
  QCoreApplication::setApplicationName(QStringLiteral("browser_host"));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Loads one test page into QtWebKit with NPAPI plug-ins enabled; the page's\n"
                     "\"VERDICT: PASS\" or \"VERDICT: FAIL <reason>\" on its console becomes the exit status:\n"
                     "0 pass, 1 fail, 2 no verdict before the timeout, 3 page not loaded, 4 bad usage."));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help."));
  const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("The page's HTML file (required)."),
                                QStringLiteral("FILE"));
  const QCommandLineOption baseUrl(
      QStringLiteral("base-url"),
      QStringLiteral("URL the page is served at; its folder is the page file's (required)."), QStringLiteral("URL"));
  const QCommandLineOption pluginDir(QStringLiteral("plugin-dir"), QStringLiteral("Folder of plug-ins to load."),
                                     QStringLiteral("DIR"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Save the whole document as a PNG at the end."),
                                      QStringLiteral("OUT.png"));
  const QCommandLineOption timeout(QStringLiteral("timeout"),
                                   QStringLiteral("Seconds to wait for a verdict (default 30)."),
                                   QStringLiteral("SECONDS"));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size (default 1024x768)."),
                                QStringLiteral("WxH"));
  parser.addOptions({help, page, baseUrl, pluginDir, screenshot, timeout, size});

  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  auto usageError = [&parser](const QString& message) {
    printError(message);
    std::fputs(parser.helpText().toLocal8Bit().constData(), stderr);
    return int{kUsage};
  };
  if (!parser.parse(arguments)) return usageError(parser.errorText());
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty())
    return usageError(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

  opts.page = parser.value(page);
  opts.baseUrl = QUrl(parser.value(baseUrl), QUrl::StrictMode);
  opts.pluginDir = parser.value(pluginDir);
  opts.screenshot = parser.value(screenshot);
  if (parser.isSet(timeout)) {
    bool ok = false;
    const double seconds = parser.value(timeout).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 24 * 3600)
      return usageError(QStringLiteral("bad --timeout %1").arg(parser.value(timeout)));
    opts.timeoutMs = static_cast<int>(seconds * 1000);
  }
  if (parser.isSet(size)) {
    const QStringList parts = parser.value(size).split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
    const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
    if (!okW || !okH || w <= 0 || h <= 0 || w > 8192 || h > 8192)
      return usageError(QStringLiteral("bad --size %1").arg(parser.value(size)));
    opts.size = QSize(w, h);
  }
  if (opts.page.isEmpty() || opts.baseUrl.isEmpty())
    return usageError(QStringLiteral("--page and --base-url are required"));
  if (!opts.baseUrl.isValid() || opts.baseUrl.isRelative())
    return usageError(QStringLiteral("bad --base-url %1").arg(opts.baseUrl.toString()));
  return -1;
}

// A finished reply with a fixed body (or a fixed error), so no request ever
// reaches a real network and a missing resource fails at once instead of
// waiting on DNS.
class CannedReply : public QNetworkReply {
 public:
  CannedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QByteArray body,
              const QString& contentType, int httpStatus, NetworkError error, QObject* parent)
      : QNetworkReply(parent), body_(std::move(body)) {
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(ReadOnly | Unbuffered);
    setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    setHeader(QNetworkRequest::ContentLengthHeader, body_.size());
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, httpStatus);
    if (error != NoError)
      setError(error, QStringLiteral("not served by browser_host: %1").arg(request.url().toString()));
    // Signals must arrive after the caller has connected to them.
    QTimer::singleShot(0, this, [this, error] {
      emit metaDataChanged();
      if (error != NoError) emit errorOccurred(error);
      if (!body_.isEmpty()) emit readyRead();
      setFinished(true);
      emit finished();
    });
  }

  void abort() override {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return (body_.size() - offset_) + QNetworkReply::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 n = qMin<qint64>(maxSize, body_.size() - offset_);
    if (n <= 0) return -1;
    std::memcpy(data, body_.constData() + offset_, static_cast<size_t>(n));
    offset_ += n;
    return n;
  }

 private:
  QByteArray body_;
  qint64 offset_ = 0;
};

// Serves the base URL's origin from the page file's folder, so the page and
// whatever it loads relative to itself behave as if they stood on that host.
class LocalNetwork : public QNetworkAccessManager {
 public:
  LocalNetwork(const QUrl& baseUrl, const QString& pageFile, QObject* parent)
      : QNetworkAccessManager(parent),
        baseUrl_(baseUrl),
        pageFile_(QFileInfo(pageFile).absoluteFilePath()),
        root_(QFileInfo(pageFile).absolutePath()) {
    const QString basePath = baseUrl.path();
    baseDir_ = basePath.left(basePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (baseDir_.isEmpty()) baseDir_ = QStringLiteral("/");
  }

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override {
    const QUrl url = request.url();
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("file") || scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
      return QNetworkAccessManager::createRequest(op, request, outgoingData);

    if (!sameOrigin(url)) {
      printError(QStringLiteral("refused request for %1").arg(url.toString()));
      return new CannedReply(op, request, QByteArray(), QStringLiteral("text/plain"), 0,
                             QNetworkReply::HostNotFoundError, this);
    }
    const QString file = localFileFor(url.path());
    QFile f(file);
    if (file.isEmpty() || !QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
      return new CannedReply(op, request, QByteArray(), QStringLiteral("text/plain"), 404,
                             QNetworkReply::ContentNotFoundError, this);
    }
    const QString type = QMimeDatabase().mimeTypeForFile(file).name();
    return new CannedReply(op, request, f.readAll(), type, 200, QNetworkReply::NoError, this);
  }

 private:
  bool sameOrigin(const QUrl& url) const {
    return url.scheme() == baseUrl_.scheme() && url.host().compare(baseUrl_.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort(url.scheme())) == baseUrl_.port(defaultPort(baseUrl_.scheme()));
  }

  static int defaultPort(const QString& scheme) { return scheme == QLatin1String("https") ? 443 : 80; }

  // Maps a URL path below the base URL's folder onto the page file's folder;
  // anything outside that folder is not served.
  QString localFileFor(const QString& urlPath) const {
    const QString path = QDir::cleanPath(urlPath.isEmpty() ? QStringLiteral("/") : urlPath);
    if (path == QDir::cleanPath(baseUrl_.path())) return pageFile_;
    if (!path.startsWith(baseDir_)) return QString();
    const QString rel = path.mid(baseDir_.size());
    if (rel.isEmpty() || rel.startsWith(QLatin1String(".."))) return QString();
    return QDir(root_).filePath(rel);
  }

  QUrl baseUrl_;
  QString pageFile_;
  QString root_;
  QString baseDir_;
};

// Echoes the page's console and dialogs to stdout and never opens a dialog,
// because a modal box under a virtual X server would hang the run.
class HostPage : public QWebPage {
 public:
  explicit HostPage(QObject* parent) : QWebPage(parent) {}

  std::function<void(bool pass, const QString& reason)> onVerdict;

 protected:
  void javaScriptConsoleMessage(const QString& message, int, const QString&) override {
    printLine(message);
    static const QString kPrefix = QStringLiteral("VERDICT: ");
    if (!onVerdict || !message.startsWith(kPrefix)) return;
    const QString rest = message.mid(kPrefix.size());
    if (rest == QLatin1String("PASS") || rest.startsWith(QLatin1String("PASS ")))
      onVerdict(true, QString());
    else if (rest == QLatin1String("FAIL") || rest.startsWith(QLatin1String("FAIL ")))
      onVerdict(false, rest.mid(4).trimmed());
  }

  void javaScriptAlert(QWebFrame*, const QString& msg) override { printLine(QStringLiteral("ALERT: ") + msg); }

  bool javaScriptConfirm(QWebFrame*, const QString& msg) override {
    printLine(QStringLiteral("CONFIRM: ") + msg);
    return false;
  }

  bool javaScriptPrompt(QWebFrame*, const QString& msg, const QString&, QString*) override {
    printLine(QStringLiteral("PROMPT: ") + msg);
    return false;
  }

  bool shouldInterruptJavaScript() override {
    printError(QStringLiteral("stopped a long-running script"));
    return true;
  }
};

// Renders the whole document, not just the visible part, into a PNG.
bool saveScreenshot(QWebPage* page, const QString& path) {
  QWebFrame* frame = page->mainFrame();
  const QSize viewport = page->viewportSize();
  const QSize contents = frame->contentsSize().expandedTo(QSize(1, 1)).boundedTo(QSize(8192, 8192));
  page->setViewportSize(contents);
  QImage image(contents, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    frame->render(&painter);
  }
  page->setViewportSize(viewport);
  return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  Options opts;
  const int parsed = parseOptions(argc, argv, opts);
  if (parsed != -1) return parsed;
  if (!opts.pluginDir.isEmpty()) {
    // QtWebKit reads this once, when its plug-in database is first built.
    const QByteArray dir = QFile::encodeName(QFileInfo(opts.pluginDir).absoluteFilePath());
    ::setenv("QTWEBKIT_PLUGIN_PATH", dir.constData(), 1);
  }

  QApplication app(argc, argv);

  QFile pageFile(opts.page);
  if (!pageFile.open(QIODevice::ReadOnly)) {
    printError(QStringLiteral("cannot read page %1").arg(opts.page));
    return kLoadFailed;
  }
  const QString html = QString::fromUtf8(pageFile.readAll());

  QWebSettings* global = QWebSettings::globalSettings();
  global->setAttribute(QWebSettings::PluginsEnabled, true);
  global->setAttribute(QWebSettings::JavascriptEnabled, true);

  int status = -1;
  // Declared after app so the view, its page and every plug-in instance in
  // it are destroyed while QApplication still exists.
  auto view = std::make_unique<QWebView>();
  auto* page = new HostPage(view.get());
  page->setNetworkAccessManager(new LocalNetwork(opts.baseUrl, opts.page, page));
  view->setPage(page);
  page->settings()->setAttribute(QWebSettings::PluginsEnabled, true);
  page->settings()->setAttribute(QWebSettings::JavascriptEnabled, true);

  auto finish = [&](int code) {
    if (status != -1) return;
    status = code;
    // Leave the page's call stack before touching the page or quitting.
    QTimer::singleShot(0, &app, [&app, &opts, page, code] {
      // A timed-out page is saved too: the picture is what tells why.
      if (code != kLoadFailed && !opts.screenshot.isEmpty()) {
        if (saveScreenshot(page, opts.screenshot))
          printError(QStringLiteral("screenshot saved to %1").arg(opts.screenshot));
        else
          printError(QStringLiteral("could not save screenshot %1").arg(opts.screenshot));
      }
      app.exit(code);
    });
  };

  page->onVerdict = [&](bool pass, const QString&) { finish(pass ? kPass : kFail); };
  QObject::connect(page, &QWebPage::loadFinished, &app, [&](bool ok) {
    if (!ok && status == -1) {
      printLine(QStringLiteral("browser_host: page load failed: %1").arg(page->mainFrame()->requestedUrl().toString()));
      finish(kLoadFailed);
    }
  });

  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &app, [&] {
    if (status != -1) return;
    printLine(QStringLiteral("browser_host: no verdict within %1 s").arg(opts.timeoutMs / 1000.0));
    finish(kTimeout);
  });
  timeout.start(opts.timeoutMs);

  view->resize(opts.size);
  view->show();
  page->mainFrame()->setHtml(html, opts.baseUrl);

  const int code = app.exec();
  view.reset();
  // Plug-in views may post their last clean-up as deferred deletes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return status == -1 ? code : status;
}
