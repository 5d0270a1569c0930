#pragma once
// dev.vesklanguage.ui.component.List and Listy: the kit's lists over the
// toolkit's list view. A List is a plain list view with the style class
// "vesk-list". A Listy ("vesk-list", "vesk-listy") is virtualised with rows
// the guest builds: it reports the items of its visible rows to the guest
// (`rows`), which answers with one node per visible row (`rowNodes`), put
// into the visible cells in order.
//
// Reports are deferred to the toolkit's run-later queue and coalesced: any
// number of cell updates in one pass queue one report, which holds the
// control weakly. A report whose visible items equal the last ones does not
// call the guest; it puts the nodes it holds into the cells that now show
// those items, when they are as many. Before the guest connects, rows show
// their items' host text form. Rows have a fixed height (32 unless set).
// `close` detaches every row and ends the reports for good. UI thread only.

#include <memory>
#include <vector>

#include "runtime/binding/callback_proxies.hpp"
#include "runtime/core/execution/host_call_value.hpp"
#include "runtime/core/execution/host_collections.hpp"
#include "runtime/interpreter/execution/resources.hpp"
#include "ui/toolkit/list_view.hpp"

namespace vesk::ui::desktop::kit {

class List : public ui::toolkit::ListView {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static std::shared_ptr<List> create();

 protected:
  List(std::string type, std::vector<std::string> styleClasses);
};

class Listy final : public List, public interpreter::HostResource {
 public:
  static const core::execution::HostClassPtr& javaClass();
  core::execution::HostClassPtr hostClass() const override { return javaClass(); }
  static constexpr double kRowHeight = 32.0;

  // The row cell: tells its list of every new index and item.
  class RowCell final : public ui::toolkit::ListCell {
   public:
    static const core::execution::HostClassPtr& javaClass();
    core::execution::HostClassPtr hostClass() const override { return javaClass(); }
    static std::shared_ptr<RowCell> create(const std::shared_ptr<Listy>& owner);

    void updateIndex(int index) override;
    void updateItem(const core::execution::HostValue& item, bool empty) override;

   private:
    explicit RowCell(std::weak_ptr<Listy> owner) : owner_(std::move(owner)) {}
    std::weak_ptr<Listy> owner_;
  };

  static std::shared_ptr<Listy> create();

  // Installs the guest's receiver of visible items (none: no reports go
  // out) and queues a report; the first receiver hears the visible items
  // at once. Fails "list is closed" once closed.
  void rows(std::shared_ptr<binding::HostConsumer> callback);
  // Puts node i into visible cell i; fails "visible row count" when the
  // counts differ, changing nothing. A closed list ignores it.
  void rowNodes(const std::vector<std::shared_ptr<ui::toolkit::Node>>& nodes);
  // Fails "row height" unless finite and greater than 0.
  void setRowHeight(double height);
  // Idempotent.
  void close() override;

  bool isClosed() const noexcept { return closed_; }
  const std::vector<core::execution::HostValue>& visibleItems() const noexcept { return visibleItems_; }
  // The cells made for the list that are still alive.
  std::vector<std::shared_ptr<RowCell>> liveCells() const;

 private:
  Listy();
  void scheduleReport();
  void report();
  static core::execution::HostValue hostList(const std::vector<core::execution::HostValue>& items);

  bool closed_ = false;
  bool scheduled_ = false;
  std::vector<std::weak_ptr<RowCell>> cells_;
  std::vector<std::weak_ptr<RowCell>> visibleCells_;
  std::vector<core::execution::HostValue> visibleItems_;
  std::vector<std::shared_ptr<ui::toolkit::Node>> rowNodes_;
  std::shared_ptr<binding::HostConsumer> rowsCallback_;
};

// The host calls' forms of the lists' members: made through create, the
// guest's node list taken element by element.
struct ListCalls {
  static std::shared_ptr<List> create() { return List::create(); }
};

struct ListyCalls {
  static std::shared_ptr<Listy> create() { return Listy::create(); }
  static void rows(Listy& self, std::shared_ptr<binding::HostConsumer> callback) { self.rows(std::move(callback)); }
  static void setRowHeight(Listy& self, double height) { self.setRowHeight(height); }
  static void close(Listy& self) { self.close(); }
  // Each element a node: null fails with NullPointerFailure, another value
  // as the host's cast does.
  static void rowNodes(Listy& self, const std::shared_ptr<core::execution::HostList>& nodes);
};

}  // namespace vesk::ui::desktop::kit
