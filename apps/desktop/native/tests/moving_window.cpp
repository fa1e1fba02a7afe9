// A plain X window whose content moves: a bright square sweeping over a dark
// background at about 30 frames a second, for the real-window checks that
// record a window. Usage: corvane_moving_window TITLE [WIDTH HEIGHT].
// Prints the window id once it asked for it to be shown; runs until killed or closed.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "xcb_atom.hpp"

namespace {
// Reads the leading base-10 digits and accepts 64 to 4096, so "800" and "800px" both give 800,
// while a missing argument, "abc" (parsed as 0) or "50" gives the fallback. The upper limit also
// keeps the square's coordinates within the signed 16 bits an X rectangle has.
uint16_t dimension(const char* text, uint16_t fallback) {
  if (!text) return fallback;
  long v = std::strtol(text, nullptr, 10);
  return v >= 64 && v <= 4096 ? static_cast<uint16_t>(v) : fallback;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !*argv[1]) {
    std::fprintf(stderr, "usage: %s TITLE [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[1];
  const uint16_t width = dimension(argc > 2 ? argv[2] : nullptr, 480);
  const uint16_t height = dimension(argc > 3 ? argv[3] : nullptr, 360);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  // X reads these in ascending order of the mask bits passed to xcb_create_window: back pixel
  // first, then event mask.
  uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 8,
                      static_cast<uint32_t>(title.size()), title.data());
  // Listing WM_DELETE_WINDOW makes a close request arrive as a client message; without it a window
  // manager would typically just cut the connection.
  xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
  xcb_atom_t del = atom(c, "WM_DELETE_WINDOW");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &del);

  xcb_gcontext_t background = xcb_generate_id(c);
  uint32_t dark = 0x202840;
  xcb_create_gc(c, background, window, XCB_GC_FOREGROUND, &dark);
  xcb_gcontext_t square = xcb_generate_id(c);
  uint32_t bright = 0xffc020;
  xcb_create_gc(c, square, window, XCB_GC_FOREGROUND, &bright);
  xcb_map_window(c, window);
  // Requests sit in xcb's buffer until flushed, so the window has been asked for before its id is
  // printed.
  xcb_flush(c);
  std::printf("0x%x\n", window);
  // A reader on a pipe would otherwise wait until stdout's buffer fills.
  std::fflush(stdout);

  // Serves as the square's top offset too, which centres it vertically: height 360 gives rows 120
  // to 239.
  const uint16_t side = height / 3;
  for (unsigned frame = 0;; ++frame) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      // The top bit marks events sent by another client, as a close message is; it has to go
      // before the type can match.
      const uint8_t type = e->response_type & 0x7f;
      const bool closing =
          type == XCB_CLIENT_MESSAGE && reinterpret_cast<xcb_client_message_event_t*>(e)->data.data32[0] == del;
      std::free(e);
      if (closing) {
        xcb_disconnect(c);
        return 0;
      }
    }
    // Polling returns null for a lost connection as well as for an empty queue, so this check is
    // what ends the loop then.
    if (xcb_connection_has_error(c)) return 1;
    // The square crosses the window in two seconds and comes back.
    const unsigned span = width - side;
    const unsigned step = frame % 120;
    // A triangle wave: at the default size span is 360, so frame 30 gives x = 180, frame 60 gives
    // 360 and frame 90 is back at 180.
    const unsigned x = (step < 60 ? step : 120 - step) * span / 60;
    xcb_rectangle_t all{0, 0, width, height};
    // Covers the previous square; without it the square would leave a trail.
    xcb_poly_fill_rectangle(c, window, background, 1, &all);
    xcb_rectangle_t box{static_cast<int16_t>(x), static_cast<int16_t>(side), side, side};
    xcb_poly_fill_rectangle(c, window, square, 1, &box);
    xcb_flush(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
}
