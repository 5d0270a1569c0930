#include "ui/toolkit/stylesheet_loader.hpp"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>

#include "runtime/core/base/failure.hpp"
#include "runtime/log/dependency_logs.hpp"

namespace vesk::ui::toolkit {
namespace {

// How many sheets one load reads at most, imports included: enough for any
// real set of sheets, and a stop for imports that multiply.
constexpr std::size_t kMostSheets = 64;

void logLeftOut(const std::string& what, const core::FailurePtr& failure) {
  log::DependencyLogProvider::instance()
      .getLogger("vesk.ui.toolkit")
      ->logEvent(log::DependencyLogLevel::WARN, what, failure);
}

// Long data addresses are cut in messages.
std::string shown(std::string_view address) {
  constexpr std::size_t kShown = 120;
  return std::string(address.substr(0, kShown));
}

// The text of a data address, or nothing for another address.
std::optional<std::string> dataText(const std::string& address) {
  if (address.rfind("data:", 0) != 0) return std::nullopt;
  const std::size_t comma = address.find(',');
  if (comma == std::string::npos) throw core::InvalidArgumentFailure("malformed data address");
  const std::string header = address.substr(5, comma - 5);
  const QByteArray payload = QByteArray::fromStdString(address.substr(comma + 1));
  const bool base64 = header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0;
  if (base64) {
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw core::InvalidArgumentFailure("malformed base64 in a data address");
    return decoded.decoded.toStdString();
  }
  return QByteArray::fromPercentEncoding(payload).toStdString();
}

// The resource path (":/a/b.css") of a resource address, or nothing for another address.
std::optional<std::string> resourcePath(std::string_view address) {
  if (address.starts_with(":/")) return std::string(address);
  if (!address.starts_with("qrc:")) return std::nullopt;
  std::string_view path = address.substr(4);
  while (path.starts_with("//")) path.remove_prefix(1);
  if (!path.starts_with("/")) return std::nullopt;
  return ":" + std::string(path);
}

bool isResourceFile(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

// Resources are compiled in: each is parsed once, for every scene.
std::shared_ptr<const css::Stylesheet> resourceSheet(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const css::Stylesheet>, std::less<>> parsed;
  {
    std::lock_guard lock(mutex);
    if (const auto found = parsed.find(path); found != parsed.end()) return found->second;
  }
  QFile file(QString::fromStdString(path));
  if (!isResourceFile(path) || !file.open(QIODevice::ReadOnly)) {
    throw core::IoFailure("no style sheet resource " + path);
  }
  const QByteArray text = file.readAll();
  auto sheet = css::Stylesheet::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  std::lock_guard lock(mutex);
  return parsed.emplace(path, std::move(sheet)).first->second;
}

std::shared_ptr<const css::Stylesheet> readSheet(const std::string& address, const StylesheetReader& reader) {
  if (const auto text = dataText(address)) return css::Stylesheet::parse(*text);
  if (const auto path = resourcePath(address)) return resourceSheet(*path);
  if (!reader) throw core::IoFailure("no loader for style sheet addresses");
  return css::Stylesheet::parse(reader(address));
}

// Where an address's path begins: after ":" for a resource, after a scheme's
// ":" and any "//", or at 0.
std::size_t pathStart(std::string_view address) {
  if (address.starts_with(":/")) return 1;
  std::size_t i = 0;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto schemeChar = [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  };
  if (address.empty() || !letter(address[0])) return 0;
  while (i < address.size() && schemeChar(address[i])) ++i;
  if (i >= address.size() || address[i] != ':') return 0;
  ++i;
  while (address.substr(i).starts_with("//")) ++i;
  return i;
}

bool hasScheme(std::string_view name) { return name.starts_with(":/") || pathStart(name) > 0; }

// The path with "." and ".." segments taken out; ".." at the root stays at the root.
std::string normalized(std::string_view path) {
  const bool absolute = path.starts_with("/");
  std::vector<std::string_view> segments;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view segment = path.substr(at, slash - at);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += '/';
    result += segments[i];
  }
  return result;
}

struct Loading {
  const StylesheetReader& reader;
  std::vector<std::string> path;  // the sheet being read and the sheets that import it, outermost first
  std::size_t count = 0;
  StylesheetSheets sheets;
};

void addWithImports(Loading& loading, const std::string& address, std::shared_ptr<const css::Stylesheet> sheet) {
  loading.path.push_back(address);
  for (const std::string& name : sheet->imports()) {
    const core::FailurePtr failure = core::failureOf([&] {
      const std::optional<std::string> target = resolveStylesheetImport(address, name);
      if (!target) throw core::InvalidArgumentFailure("a data address imports absolute names only");
      if (std::find(loading.path.begin(), loading.path.end(), *target) != loading.path.end()) {
        std::string cycle;
        for (const std::string& step : loading.path) cycle += shown(step) + " -> ";
        throw core::InvalidArgumentFailure("style sheet import cycle: " + cycle + shown(*target));
      }
      if (++loading.count > kMostSheets) throw core::InvalidArgumentFailure("too many style sheet imports");
      addWithImports(loading, *target, readSheet(*target, loading.reader));
    });
    if (failure) logLeftOut("style sheet import left out: " + name + " (imported by " + shown(address) + ")", failure);
  }
  loading.path.pop_back();
  loading.sheets.push_back(std::move(sheet));
}

}  // namespace

StylesheetSheets loadStylesheet(const std::string& address, const StylesheetReader& reader) {
  Loading loading{reader, {}, 0, {}};
  addWithImports(loading, address, readSheet(address, reader));
  return std::move(loading.sheets);
}

std::optional<std::string> resolveStylesheetImport(std::string_view importer, std::string_view name) {
  if (hasScheme(name)) {
    const std::size_t start = pathStart(name);
    if (name.starts_with("data:")) return std::string(name);
    return std::string(name.substr(0, start)) + normalized(name.substr(start));
  }
  if (importer.starts_with("data:")) return std::nullopt;
  const std::size_t start = pathStart(importer);
  const std::string_view prefix = importer.substr(0, start);
  const std::string_view path = importer.substr(start);
  if (name.starts_with("/")) return std::string(prefix) + normalized(name);
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  return std::string(prefix) + normalized(std::string(folder) + std::string(name));
}

std::optional<std::string> stylesheetResource(std::string_view name, std::string_view folder) {
  if (name.empty()) return std::nullopt;
  const std::string path =
      name.starts_with("/") ? normalized(name) : normalized("/" + std::string(folder) + "/" + std::string(name));
  const std::string address = ":" + path;
  if (!isResourceFile(address)) return std::nullopt;
  return address;
}

StylesheetList::StylesheetList(std::function<void()> changed, StylesheetReader reader)
    : reader_(std::move(reader)), changed_(std::move(changed)) {
  addresses_.addChangeListener([this](const ObservableList<std::string>::Change&) { reload(); });
}

void StylesheetList::reload() {
  std::map<std::string, StylesheetSheets, std::less<>> previous = std::exchange(loaded_, {});
  sheets_.clear();
  for (const std::string& address : addresses_) {
    auto kept = loaded_.find(address);
    if (kept == loaded_.end()) {
      if (auto found = previous.find(address); found != previous.end()) {
        kept = loaded_.emplace(address, std::move(found->second)).first;
      } else {
        StylesheetSheets sheets;
        if (const core::FailurePtr failure = core::failureOf([&] { sheets = loadStylesheet(address, reader_); })) {
          logLeftOut("style sheet left out: " + shown(address), failure);
        }
        kept = loaded_.emplace(address, std::move(sheets)).first;
      }
    }
    sheets_.insert(sheets_.end(), kept->second.begin(), kept->second.end());
  }
  if (changed_) changed_();
}

}  // namespace vesk::ui::toolkit
