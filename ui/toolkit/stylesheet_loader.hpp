#pragma once
// Style sheets by address, as scenes and parents list them, with the sheets
// they import.
//
// Addresses the toolkit reads itself:
// - data addresses, "data:text/css;base64,..." and "data:text/css,..." (the
//   payload percent-encoded);
// - compiled-in resources, ":/path" or "qrc:/path". Their text cannot change
//   while the process runs, so each is parsed once.
// Any other address goes to the list's reader (a scene's loader), if it has one.
//
// "@import" names a sheet relative to the sheet that imports it: a name with
// a scheme (or ":/") as it stands, "/a/b.css" from the root of the
// importer's tree, anything else from the importer's folder, with "." and
// ".." taken out. A data address has no folder, so it imports absolute names
// only. The imported sheets come before the sheet that imports them, in the
// order of its imports, each after its own imports, so the importing sheet
// wins among equally specific rules. An import that cannot be read, or that
// leads back to a sheet it is imported from (a cycle), is logged and left
// out, and the rest of the sheet stays. UI thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/css/stylesheet.hpp"
#include "ui/toolkit/observable_list.hpp"

namespace vesk::ui::toolkit {

using StylesheetSheets = std::vector<std::shared_ptr<const css::Stylesheet>>;

// The text of the sheet at an address the toolkit does not read itself;
// fails when there is none.
using StylesheetReader = std::function<std::string(const std::string& address)>;

// The sheet at `address`, preceded by what it imports. Fails when the sheet
// itself cannot be read (no such resource, a malformed data address, an
// address that only `reader` could read and no reader).
StylesheetSheets loadStylesheet(const std::string& address, const StylesheetReader& reader = nullptr);

// The address that `name`, imported by the sheet at `importer`, stands for;
// nothing when it has none (a relative name imported by a data address).
std::optional<std::string> resolveStylesheetImport(std::string_view importer, std::string_view name);

// The address of the compiled-in sheet `name`: "/a/b.css" from the root of
// the resources, any other name within `folder` (a resource path such as
// "dev/x/y"); nothing when no such resource is there.
std::optional<std::string> stylesheetResource(std::string_view name, std::string_view folder);

// A list of sheet addresses and the sheets they stand for, loaded as the
// list changes: a scene's list and a parent's. An address whose sheet cannot
// be read is logged and left out; what the others hold stays. Each address
// is read when it joins the list; one that stays is not read again.
class StylesheetList {
 public:
  // `changed` runs after every change of the sheets.
  explicit StylesheetList(std::function<void()> changed, StylesheetReader reader = nullptr);
  StylesheetList(const StylesheetList&) = delete;
  StylesheetList& operator=(const StylesheetList&) = delete;

  ObservableList<std::string>& addresses() noexcept { return addresses_; }
  // The sheets of every address in list order, each with its imports before it.
  const StylesheetSheets& sheets() const noexcept { return sheets_; }

 private:
  void reload();

  ObservableList<std::string> addresses_;
  StylesheetReader reader_;
  std::function<void()> changed_;
  std::map<std::string, StylesheetSheets, std::less<>> loaded_;
  StylesheetSheets sheets_;
};

}  // namespace vesk::ui::toolkit
