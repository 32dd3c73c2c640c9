#include "display/screen_picker.h"

#include <utility>

#include "config/config_keys.h"
#include "config/ini_file.h"
#include "log/log_writer.h"
#include "webview/main_window.h"

namespace orvane {

std::string screenItemText(int number, const MonitorRect& rect) {
  // Widths in 64 bits: a hostile or broken rectangle must not overflow.
  const long long width = static_cast<long long>(rect.right) - rect.left;
  const long long height = static_cast<long long>(rect.bottom) - rect.top;
  return "序号: " + std::to_string(number) + " (w:" + std::to_string(width) +
         " h:" + std::to_string(height) + ")";
}

std::size_t insertByLeftEdge(std::vector<MonitorRect>& list, const MonitorRect& rect) {
  auto at = list.begin();
  while (at != list.end() && at->left <= rect.left) ++at;
  const std::size_t place = static_cast<std::size_t>(at - list.begin());
  list.insert(at, rect);
  return place;
}

ScreenPicker::ScreenPicker(ScreenPickerParts parts) : parts_(std::move(parts)) {
  // The handler runs on the UI thread, like the destructor that removes it.
  if (parts_.monitors != nullptr)
    parts_.monitors->setChangedHandler([this] { onMonitorsChanged(); });
}

ScreenPicker::~ScreenPicker() {
  if (parts_.monitors != nullptr) parts_.monitors->setChangedHandler(nullptr);
}

void ScreenPicker::runModal() {
  if (dialog_ || !parts_.makeDialog) return;
  opened_ = true;
  dialog_ = parts_.makeDialog();
  if (!dialog_) return;
  // The dialog belongs to this picker, so its handler never outlives it.
  dialog_->setSelectedHandler([this] { onScreenSelected(); });
  onPickerCreated();
  // Shows the dialog only when the saved choice did not close it already.
  dialog_->runModal();
  dialog_.reset();
}

void ScreenPicker::close() {
  if (dialog_) dialog_->close();
}

void ScreenPicker::onPickerCreated() {
  const std::string mainCaption = parts_.mainWindow != nullptr ? parts_.mainWindow->caption() : "";
  dialog_->setCaption(mainCaption + std::string(kPickerCaptionSuffix));
  enumerateMonitors();
  fillItems();

  const int saved = readConfigInt(parts_.configPath, kLocalIndex);
  if (saved <= 0) return;  // no choice yet: wait for the operator
  // Item i has the value i, so the saved number names position saved - 1.
  dialog_->setSelection(saved <= monitorCount_ ? saved - 1 : -1);
  onScreenSelected();
}

void ScreenPicker::enumerateMonitors() {
  monitorList_.clear();
  monitorNames_.clear();
  if (parts_.monitors != nullptr) {
    const std::vector<MonitorRect> rects = parts_.monitors->monitors();
    std::vector<std::string> names = parts_.monitors->monitorNames();
    names.resize(rects.size());  // a source that names none names each ""
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const std::size_t at = insertByLeftEdge(monitorList_, rects[i]);
      monitorNames_.insert(monitorNames_.begin() + static_cast<std::ptrdiff_t>(at), names[i]);
    }
  }
  monitorCount_ = static_cast<int>(monitorList_.size());
}

void ScreenPicker::fillItems() {
  std::vector<std::string> texts;
  texts.reserve(monitorList_.size());
  for (int i = 1; i <= monitorCount_; ++i) texts.push_back(screenItemText(i, monitorList_[i - 1]));
  dialog_->setItems(texts);
}

void ScreenPicker::onScreenSelected() {
  if (!dialog_) return;
  const int position = dialog_->selection();
  if (position < 0) {
    log("未选中");
    return;
  }
  // Item values are their 1-based positions, so d is at least 1.
  const int d = position + 1;
  if (d == currentScreen_) {
    // The window is already there: nothing moves and the dialog stays open.
    log("选中值:" + std::to_string(d) + "," + std::to_string(currentScreen_));
    return;
  }
  if (d > monitorCount_) {
    log("选中值:" + std::to_string(d) + "," + std::to_string(currentScreen_) +
        " 屏幕数:" + std::to_string(monitorCount_));
    return;
  }
  currentScreen_ = d;
  if (!writeIniString(parts_.configPath, kLocalIndex.section, kLocalIndex.key, std::to_string(d))) {
    // The window still moves; only the next start will not know the choice.
    log("保存失败:index=" + std::to_string(d));
  }
  placeOnMonitor(d);
  dialog_->close();
}

void ScreenPicker::placeOnMonitor(int number) {
  const MonitorRect& rect = monitorList_[static_cast<std::size_t>(number - 1)];
  chosen_ = Chosen{rect, monitorNames_[static_cast<std::size_t>(number - 1)], monitorCount_};
  onChosen_ = true;
  if (parts_.mainWindow == nullptr) return;
  parts_.mainWindow->placeOn({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top});
}

std::optional<int> ScreenPicker::findChosen() const {
  if (!chosen_) {
    // Nothing placed in this run: the number saved by an earlier one, which
    // may name a monitor that is not attached yet.
    const int saved = readConfigInt(parts_.configPath, kLocalIndex);
    if (saved < 1 || saved > monitorCount_) return std::nullopt;
    return saved - 1;
  }
  const int count = monitorCount_;
  if (!chosen_->name.empty()) {
    // Two monitors of one model may share a name: the one in the same place
    // then, else the first.
    std::optional<int> first;
    for (int i = 0; i < count; ++i) {
      if (monitorNames_[static_cast<std::size_t>(i)] != chosen_->name) continue;
      if (monitorList_[static_cast<std::size_t>(i)] == chosen_->rect) return i;
      if (!first) first = i;
    }
    return first;
  }
  for (int i = 0; i < count; ++i) {
    if (monitorList_[static_cast<std::size_t>(i)] == chosen_->rect) return i;
  }
  // Unnamed and not where it was: with as many monitors as then, it changed
  // its mode or place and kept its number; with fewer or more, another may
  // have taken that number, and the chosen one counts as gone.
  if (count == chosen_->count && currentScreen_ >= 1 && currentScreen_ <= count) {
    return currentScreen_ - 1;
  }
  return std::nullopt;
}

void ScreenPicker::onMonitorsChanged() {
  if (!opened_) return;
  enumerateMonitors();
  const std::optional<int> found = findChosen();
  if (found && chosen_) currentScreen_ = *found + 1;
  if (dialog_) {
    // Items of the old list would name the wrong monitors now.
    fillItems();
    if (currentScreen_ >= 1 && currentScreen_ <= monitorCount_) {
      dialog_->setSelection(currentScreen_ - 1);
    }
  }

  if (!found) {
    if (onChosen_) {
      log("屏幕变化,选中屏幕不在:" + std::to_string(currentScreen_) +
          " 屏幕数:" + std::to_string(monitorCount_));
      onChosen_ = false;
    }
    return;
  }
  const int number = *found + 1;
  const MonitorRect& rect = monitorList_[static_cast<std::size_t>(*found)];
  if (onChosen_ && chosen_->rect == rect) {
    chosen_->count = monitorCount_;
    return;
  }
  currentScreen_ = number;
  placeOnMonitor(number);
  log("屏幕变化,重新放置:" + std::to_string(number) + " (" + std::to_string(rect.left) + "," +
      std::to_string(rect.top) + " w:" + std::to_string(rect.right - rect.left) +
      " h:" + std::to_string(rect.bottom - rect.top) + ")");
  // The choice the open picker waits for has been applied.
  if (dialog_) dialog_->close();
}

void ScreenPicker::log(std::string_view message) const {
  if (parts_.log) {
    parts_.log(kPickerLogCategory, message);
  } else {
    appLog().write(kPickerLogCategory, message);
  }
}

}  // namespace orvane
