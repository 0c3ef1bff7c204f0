#pragma once

namespace Tavri::App::PasswordManager::Components {

// The bookkeeping of one drag of the main screen's divider.
class DividerState {
 public:
  bool IsDrag() const { return isDrag_; }
  void SetIsDrag(bool value) { isDrag_ = value; }

  // The pointer's horizontal position when the drag began.
  float StartX() const { return startX_; }
  void SetStartX(float value) { startX_ = value; }

  // The list's width when the drag began.
  float StartWidth() const { return startWidth_; }
  void SetStartWidth(float value) { startWidth_ = value; }

 private:
  bool isDrag_ = false;
  float startX_ = 0;
  float startWidth_ = 0;
};

}  // namespace Tavri::App::PasswordManager::Components
