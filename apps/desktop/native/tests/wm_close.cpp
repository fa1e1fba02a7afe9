// Asks an X window to close as a window manager's close button does: the
// WM_DELETE_WINDOW message of the ICCCM. For the real-window tests, which
// run without a window manager that could press the button.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "xcb_atom.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <window id>\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  unsigned long id = std::strtoul(argv[1], &end, 0);
  if (!end || *end || id == 0) {
    std::fprintf(stderr, "not a window id: %s\n", argv[1]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = static_cast<xcb_window_t>(id);
  e.type = atom(c, "WM_PROTOCOLS");
  e.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
  e.data.data32[1] = XCB_CURRENT_TIME;
  auto cookie = xcb_send_event_checked(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  xcb_generic_error_t* error = xcb_request_check(c, cookie);
  int code = 0;
  if (error) {
    std::fprintf(stderr, "sending the close message failed (X error %d)\n", error->error_code);
    std::free(error);
    code = 1;
  }
  xcb_disconnect(c);
  return code;
}
