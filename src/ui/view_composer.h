// What the window shows: the system's 640 x 480 picture through its palette, the host's
// overlays over it (cursors, key help) and the status strip below it. Composed at
// presentation from the framebuffer as it stands, so the system never learns of them; the
// same picture is what a view: token writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/control_panel.h"
#include "ui/cursors.h"
#include "ui/help_overlay.h"
#include "ui/folder_entry.h"
#include "ui/hardcopy_view.h"
#include "ui/port_chooser.h"
#include "ui/rgb_canvas.h"
#include "ui/status_strip.h"
#include "ui/views.h"

namespace ui {

// A picture for the window to show in place of the bare framebuffer.
class ViewSource {
 public:
  virtual ~ViewSource() = default;
  virtual int view_height() const = 0;   // the width is the framebuffer's
  // Grows whenever the picture would differ.
  virtual uint64_t view_generation(const pc::Framebuffer& fb) const = 0;
  // The picture, 640 x view_height() RGB bytes, valid until the next call.
  virtual const uint8_t* compose(const pc::Framebuffer& fb) = 0;
};

class ViewComposer final : public ViewSource {
 public:
  static constexpr int kHeight = pc::Framebuffer::kHeight + StatusStrip::kHeight;

  ViewComposer(const StatusStrip& strip, const Cursors& cursors, const HelpOverlay& help,
               Views& views);

  // The port chooser, drawn over the picture while it is shown.
  void set_chooser(const PortChooser* chooser) { chooser_ = chooser; }
  // F12's folder being typed, drawn over the picture while it is shown.
  void set_folder_entry(const FolderEntry* entry) { folder_ = entry; }
  // The control panel, drawn over the picture while it is shown.
  void set_panel(const ControlPanel* panel) { panel_ = panel; }
  // The instrument's screen image, drawn over the picture while it is shown.
  void set_hardcopy(const HardcopyView* hardcopy) { hardcopy_ = hardcopy; }

  int view_height() const override { return kHeight; }
  uint64_t view_generation(const pc::Framebuffer& fb) const override;
  const uint8_t* compose(const pc::Framebuffer& fb) override;

 private:
  const StatusStrip& strip_;
  const Cursors& cursors_;
  const HelpOverlay& help_;
  Views& views_;
  const PortChooser* chooser_ = nullptr;
  const FolderEntry* folder_ = nullptr;
  const ControlPanel* panel_ = nullptr;
  const HardcopyView* hardcopy_ = nullptr;
  // Made at the first composition: a run without a window or view: token never needs its
  // megabyte.
  std::unique_ptr<RgbCanvas> canvas_;
};

}  // namespace ui
