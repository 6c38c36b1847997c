/*
 * Base fixture of the tree tests. Each test gets a fresh WidgetManager with no application behind
 * it, with mouse coordinates mapped one to one over 800 by 600. It also gets a shared EventLog and
 * a SafeDeleteQueue. Make builds LogWidgets into the manager or into a given parent. Names,
 * ClearDirty and DirtyNames read or reset child order and dirty flags so tests can assert on them.
 * TearDown empties the queue before clearing the tree.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestWidgets.h"

namespace widgettest {

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mgr = std::make_unique<WidgetManager>(nullptr);
    mgr->SetMouseMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
  }
  void TearDown() override {
    // Queued widgets were already taken out of the tree, so RemoveAllWidgets would not reach them;
    // only the queue deletes them.
    safeDeletes.Process();
    mgr->RemoveAllWidgets(true, true);
  }

  LogWidget* Make(const std::string& name, int x, int y, int w, int h, int depth = 0,
                  WidgetContainer* parent = nullptr) {
    auto* widget = new LogWidget(&log, name, x, y, w, h, depth);
    (parent != nullptr ? parent : mgr.get())->AddWidget(widget);
    return widget;
  }

  // Every child is cast to LogWidget, so only containers filled through Make or with LogWidgets
  // may be passed.
  static std::vector<std::string> Names(const WidgetContainer& c) {
    std::vector<std::string> out;
    for (Widget* w : c.children) out.push_back(static_cast<LogWidget*>(w)->name);
    return out;
  }

  void ClearDirty() {
    // The manager's own flag is cleared too, because tests also assert on mgr->dirty.
    mgr->dirty = false;
    ClearDirty(mgr.get());
  }
  static void ClearDirty(WidgetContainer* c) {
    for (Widget* w : c->children) {
      w->dirty = false;
      ClearDirty(w);
    }
  }
  // Names of the dirty widgets of the whole tree, depth first.
  std::vector<std::string> DirtyNames() const {
    std::vector<std::string> out;
    CollectDirty(mgr.get(), &out);
    return out;
  }
  static void CollectDirty(const WidgetContainer* c, std::vector<std::string>* out) {
    for (Widget* w : c->children) {
      if (w->dirty) out->push_back(static_cast<LogWidget*>(w)->name);
      CollectDirty(w, out);
    }
  }

  EventLog log;
  std::unique_ptr<WidgetManager> mgr;
  SafeDeleteQueue safeDeletes;
};

using Strings = std::vector<std::string>;

}  // namespace widgettest
