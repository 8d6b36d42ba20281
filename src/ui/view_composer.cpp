// Composition of the window's picture.
#include "ui/view_composer.h"

#include "state/viewer_state.h"

namespace ui {
namespace {

// Cursor colours: A in the values' colour, B in the error colour, both kept by each scheme
// apart from the traces' colours; the voltage cursors in their channel's colour.
constexpr int kCursorA = 15, kCursorB = 12;

}  // namespace

ViewComposer::ViewComposer(const StatusStrip& strip, const Cursors& cursors,
                           const HelpOverlay& help, Views& views)
    : strip_(strip),
      cursors_(cursors),
      help_(help),
      views_(views) {}

uint64_t ViewComposer::view_generation(const pc::Framebuffer& fb) const {
  return fb.generation() + strip_.generation() + cursors_.generation() + help_.generation() +
         views_.generation() + (chooser_ ? chooser_->generation() : 0) +
         (folder_ ? folder_->generation() : 0) + (panel_ ? panel_->generation() : 0) +
         (hardcopy_ ? hardcopy_->generation() : 0);
}

const uint8_t* ViewComposer::compose(const pc::Framebuffer& fb) {
  if (!canvas_) canvas_ = std::make_unique<RgbCanvas>(pc::Framebuffer::kWidth, kHeight);
  RgbCanvas& canvas = *canvas_;
  canvas.put_picture(fb);
  views_.draw(canvas, fb);
  const bool hardcopy = hardcopy_ && hardcopy_->shown();
  if (hardcopy) hardcopy_->draw(canvas);
  if (views_.kind() == ViewKind::kTraces && !hardcopy)
    cursors_.draw(canvas, palette_rgb(fb, kCursorA), palette_rgb(fb, kCursorB),
                  palette_rgb(fb, ChColor[cursors_.volts_channel() & 3]));
  if (panel_) panel_->draw(canvas, fb);
  help_.draw(canvas, fb);
  if (chooser_) chooser_->draw(canvas, fb);
  if (folder_) folder_->draw(canvas, fb);
  strip_.draw(canvas, pc::Framebuffer::kHeight, fb);
  return canvas.data();
}

}  // namespace ui
