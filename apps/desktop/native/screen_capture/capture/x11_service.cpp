/*
 * Lists monitors and top-level windows of an X server and copies their pixels into pictures.
 * Opening the service makes one connection, which the service and the sources it hands out share,
 * so the connection lives until the last of them is gone. A listing filters and orders the X ids
 * first; size, title and pixels are asked for later, source by source. Pixels come through shared
 * memory where the server allows it and through the socket otherwise. A window is read from its
 * composite pixmap if there is one, else cut out of the root window.
 */
#include "screen_capture/capture/x11_service.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace corvane::capture {

namespace {

// XCB allocates replies and errors with malloc, so they must go back through free, not delete.
template <class T>
using XPtr = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XPtr<T> owned(T* p) {
  // A null reply is fine here: unique_ptr does not call its deleter for null, and callers test the
  // result for failure.
  return XPtr<T>(p, &std::free);
}

// Takes ownership of the error and frees it, so the caller must not touch it afterwards. XCB
// leaves the error null when the reply is missing because the connection broke, which is what the
// first case reports.
std::string x_error_text(xcb_generic_error_t* e) {
  if (!e) return "the X connection was lost";
  std::string text = "X error " + std::to_string(e->error_code) + " on request " + std::to_string(e->major_code) + "." +
                     std::to_string(e->minor_code);
  std::free(e);
  return text;
}

// Each value indexes both kAtomNames and Connection::atoms_, so the enum and the name table must
// keep the same order. excluded() also walks the range from DOCK to DND as window types that are
// not recordable: a type put between them is filtered out.
enum AtomId {
  NET_CLIENT_LIST_STACKING,
  NET_SUPPORTING_WM_CHECK,
  NET_WM_PID,
  NET_WM_WINDOW_TYPE,
  NET_WM_WINDOW_TYPE_DESKTOP,
  NET_WM_STATE,
  NET_WM_STATE_HIDDEN,
  NET_WM_NAME,
  WM_STATE,
  UTF8_STRING,
  NET_WM_STATE_SKIP_TASKBAR,
  NET_WM_DESKTOP,
  NET_CURRENT_DESKTOP,
  // Window types, the recordable ones first.
  NET_WM_WINDOW_TYPE_NORMAL,
  NET_WM_WINDOW_TYPE_DIALOG,
  NET_WM_WINDOW_TYPE_DOCK,
  NET_WM_WINDOW_TYPE_TOOLBAR,
  NET_WM_WINDOW_TYPE_MENU,
  NET_WM_WINDOW_TYPE_UTILITY,
  NET_WM_WINDOW_TYPE_SPLASH,
  NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
  NET_WM_WINDOW_TYPE_POPUP_MENU,
  NET_WM_WINDOW_TYPE_TOOLTIP,
  NET_WM_WINDOW_TYPE_NOTIFICATION,
  NET_WM_WINDOW_TYPE_COMBO,
  NET_WM_WINDOW_TYPE_DND,
  ATOM_COUNT
};

constexpr const char* kAtomNames[ATOM_COUNT] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_NAME",
    "WM_STATE",
    "UTF8_STRING",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
};

// _NET_WM_DESKTOP of a window shown on every workspace.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

// The first word of WM_STATE as ICCCM defines it: 3 is iconic, that is minimized.
constexpr std::uint32_t kIconicState = 3;

// One connection per listing; shared by the sources it hands out.
class Connection {
 public:
  // Connects, picks the default screen, then interns the atoms and probes Composite. The other
  // methods rely on screen_ and atoms_ being set, so a Connection is handed out only after these
  // steps.
  static Result<std::shared_ptr<Connection>> open(const X11Options& options) {
    int screen_number = 0;
    const char* name = options.display ? options.display->c_str() : nullptr;
    xcb_connection_t* c = xcb_connect(name, &screen_number);
    if (!c || xcb_connection_has_error(c)) {
      // XCB returns an object even for a failed connection, and it still has to be released.
      if (c) xcb_disconnect(c);
      const char* shown = name ? name : std::getenv("DISPLAY");
      return fail(std::string("cannot connect to the X display ") + (shown && *shown ? shown : "(DISPLAY is not set)"));
    }
    // The constructor is private, which rules out make_shared. From here on the destructor closes
    // the connection, also on the early return below.
    auto conn = std::shared_ptr<Connection>(new Connection(c));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The screen number comes from the display name: ":0.1" gives 1, so the iterator moves one
    // step. If it runs out first, rem is 0 and the open fails.
    for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return fail("the X display has no screen " + std::to_string(screen_number));
    conn->screen_ = it.data;
    conn->own_pid_ = options.own_pid ? options.own_pid : getpid();
    conn->intern_atoms();
    conn->composite_ = conn->has_composite();
    return conn;
  }

  ~Connection() {
    // Detaching the segment sends a request, so it has to come before the disconnect.
    release_segment();
    xcb_disconnect(c_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* c() const { return c_; }
  xcb_window_t root() const { return screen_->root; }
  // Width and height come from the setup data the server sent on connecting; on_screen() clips
  // against these values.
  std::uint16_t screen_width() const { return screen_->width_in_pixels; }
  std::uint16_t screen_height() const { return screen_->height_in_pixels; }
  xcb_atom_t atom(AtomId id) const { return atoms_[id]; }
  pid_t own_pid() const { return own_pid_; }
  bool composite() const { return composite_; }

  // The value of a property as raw bytes with its type and format, or an X
  // error (the window is gone). A missing property gives type XCB_NONE.
  struct Property {
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 0;
    std::vector<std::uint8_t> bytes;
  };
  // Reads from offset 0; max_words counts 4-byte units, so the default allows 256 KiB. If the
  // property exists with another type than the one asked for, the server answers with its real
  // type and no bytes, so callers must look at the bytes as well as the type.
  Result<Property> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                            std::uint32_t max_words = 1u << 16) const {
    xcb_generic_error_t* err = nullptr;
    auto reply = owned(xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, name, type, 0, max_words), &err));
    if (!reply) return fail(x_error_text(err));
    Property p;
    p.type = reply->type;
    p.format = reply->format;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    p.bytes.assign(data, data + xcb_get_property_value_length(reply.get()));
    return p;
  }

  static std::vector<std::uint32_t> words(const Property& p) {
    std::vector<std::uint32_t> out;
    // Only 32-bit properties hold words; for a missing property or another format the list is
    // empty, which callers treat as not set. Twelve bytes give three words.
    if (p.format != 32) return out;
    out.resize(p.bytes.size() / 4);
    std::memcpy(out.data(), p.bytes.data(), out.size() * 4);
    return out;
  }

  // A Z-format picture of an area of a drawable.
  Result<Picture> image(xcb_drawable_t drawable, std::int16_t x, std::int16_t y, std::uint16_t w,
                        std::uint16_t h) const {
    // on_screen() returns an empty rectangle for an area wholly off the screen, and that case ends
    // here as an ordinary failure.
    if (w == 0 || h == 0) return fail("nothing to capture");
    // An empty optional means shared memory did not work and the socket is tried. A picture that
    // arrived but has an unsupported format is returned as the failure it is, since the plain
    // request would bring the same format.
    if (auto shared = shm_image(drawable, x, y, w, h)) return std::move(*shared);
    xcb_generic_error_t* err = nullptr;
    // The plane mask ~0u asks for all bit planes.
    auto reply =
        owned(xcb_get_image_reply(c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, x, y, w, h, ~0u), &err));
    if (!reply) return fail(x_error_text(err));
    const int length = xcb_get_image_data_length(reply.get());
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    return picture_of(reply->depth, reply->visual, w, h, data, static_cast<std::size_t>(length));
  }

 private:
  // 32-bit pixels of a 24- or 32-bit depth, the only layouts served here.
  Result<Picture> picture_of(std::uint8_t depth, xcb_visualid_t visual_id, std::uint16_t w, std::uint16_t h,
                             const std::uint8_t* data, std::size_t length) const {
    // The depth alone does not tell how pixels are stored: depth 24 may be packed in 24 or 32
    // bits. The server's format table gives the bits per pixel, and bpp stays 0 for a depth it
    // does not list.
    const xcb_setup_t* setup = xcb_get_setup(c_);
    int bpp = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
      if (f.data->depth == depth) bpp = f.data->bits_per_pixel;
    }
    if (bpp != 32 || (depth != 24 && depth != 32))
      return fail("unsupported pixel format: depth " + std::to_string(depth));
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return fail("unsupported byte order");
    PixelOrder order = PixelOrder::BGRA;
    // A pixmap has no visual, so its reply carries 0 and the root's visual stands in. With a
    // visual that is not found the order stays BGRA.
    if (const xcb_visualtype_t* v = visual(visual_id ? visual_id : screen_->root_visual)) {
      // With the low byte first, a red mask of 0x0000ff puts red in the first byte, hence RGBA; a
      // red mask of 0xff0000 puts blue there, hence BGRA.
      if (v->red_mask == 0x0000ffu && v->blue_mask == 0xff0000u) {
        order = PixelOrder::RGBA;
      } else if (v->red_mask != 0xff0000u || v->blue_mask != 0x0000ffu) {
        return fail("unsupported colour masks");
      }
    }
    const std::size_t stride = static_cast<std::size_t>(w) * 4;  // 32-bit pixels pad nothing
    // Checked before copying, so a short reply never leads to a read past its end.
    if (length < stride * h) return fail("short image reply");
    Picture p;
    p.width = w;
    p.height = h;
    p.stride = stride;
    p.order = order;
    // The pixels are copied because the source does not last: a reply is freed by the caller, and
    // the shared segment is overwritten by the next capture.
    p.pixels.assign(data, data + stride * h);
    return p;
  }

  // The same through shared memory, when the server is local and offers it:
  // the picture does not travel through the socket.
  std::optional<Result<Picture>> shm_image(xcb_drawable_t drawable, std::int16_t x, std::int16_t y, std::uint16_t w,
                                           std::uint16_t h) const {
    if (!shm_ready()) return std::nullopt;
    // Four bytes a pixel, the only layout picture_of() accepts: 1920 x 1080 needs 8,294,400 bytes.
    // The segment only ever grows, so smaller pictures reuse it.
    const std::size_t need = static_cast<std::size_t>(w) * h * 4;
    if (need > shm_size_ && !grow_segment(need)) return std::nullopt;
    xcb_generic_error_t* err = nullptr;
    auto reply = owned(xcb_shm_get_image_reply(
        c_, xcb_shm_get_image(c_, drawable, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shm_seg_, 0), &err));
    if (!reply) {
      // Whatever went wrong, the plain request answers for itself.
      std::free(err);
      return std::nullopt;
    }
    return picture_of(reply->depth, reply->visual, w, h, static_cast<const std::uint8_t*>(shm_addr_), reply->size);
  }

  // Asks the server once and remembers the answer. The state is set to Off before the question, so
  // each failure on the way leaves it Off.
  bool shm_ready() const {
    if (shm_state_ == ShmState::Unknown) {
      shm_state_ = ShmState::Off;
      const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shm_id);
      if (ext && ext->present) {
        auto v = owned(xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr));
        if (v) shm_state_ = ShmState::On;
      }
    }
    return shm_state_ == ShmState::On;
  }

  // Replaces the segment with one of the needed size. Any failure turns shared memory off for the
  // rest of this connection, so later captures go straight to the socket instead of failing here
  // again.
  bool grow_segment(std::size_t need) const {
    release_segment();
    const int id = shmget(IPC_PRIVATE, need, IPC_CREAT | 0600);
    if (id < 0) {
      shm_state_ = ShmState::Off;
      return false;
    }
    // Our side only reads the pixels, so it maps them read-only. The server writes them, which is
    // why the attach request below passes 0 for its read-only flag.
    void* addr = shmat(id, nullptr, SHM_RDONLY);
    // shmat's own failure value.
    if (addr == reinterpret_cast<void*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      shmctl(id, IPC_RMID, nullptr);
      shm_state_ = ShmState::Off;
      return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c_);
    // The checked request waits for the server's verdict, so the server has attached, or refused,
    // before the id is marked for removal.
    xcb_generic_error_t* err =
        xcb_request_check(c_, xcb_shm_attach_checked(c_, seg, static_cast<std::uint32_t>(id), 0));
    // Marked for removal at once: it goes when both sides have let go.
    shmctl(id, IPC_RMID, nullptr);
    if (err) {
      std::free(err);  // a remote server cannot see our memory
      shmdt(addr);
      shm_state_ = ShmState::Off;
      return false;
    }
    shm_seg_ = seg;
    shm_addr_ = addr;
    shm_size_ = need;
    return true;
  }

  void release_segment() const {
    // Without a segment there is nothing to do, so it may be called at any time, also twice.
    if (!shm_addr_) return;
    xcb_shm_detach(c_, shm_seg_);
    // The detach sits in XCB's buffer until flushed; without this the server could hold the old
    // memory until some later request.
    xcb_flush(c_);
    shmdt(shm_addr_);
    shm_addr_ = nullptr;
    shm_size_ = 0;
  }

  enum class ShmState { Unknown, On, Off };
  // Mutable because image() is const towards its callers but sets up and replaces the segment as
  // needed. A non-null shm_addr_ means that a segment is attached on both sides.
  mutable ShmState shm_state_ = ShmState::Unknown;
  mutable xcb_shm_seg_t shm_seg_ = 0;
  mutable void* shm_addr_ = nullptr;
  mutable std::size_t shm_size_ = 0;

  explicit Connection(xcb_connection_t* c) : c_(c) {}

  // Sends all requests before reading the first reply, so the 26 atoms cost about one round trip
  // instead of 26. An atom that could not be had becomes XCB_NONE.
  void intern_atoms() {
    xcb_intern_atom_cookie_t cookies[ATOM_COUNT];
    for (int i = 0; i < ATOM_COUNT; ++i) {
      cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    }
    for (int i = 0; i < ATOM_COUNT; ++i) {
      auto reply = owned(xcb_intern_atom_reply(c_, cookies[i], nullptr));
      atoms_[i] = reply ? reply->atom : XCB_NONE;
    }
  }

  bool has_composite() const {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_composite_id);
    if (!ext || !ext->present) return false;
    auto v = owned(xcb_composite_query_version_reply(c_, xcb_composite_query_version(c_, 0, 2), nullptr));
    // Naming a window's pixmap, which X11Window::capture() needs, came with Composite 0.2.
    return v && (v->major_version > 0 || v->minor_version >= 2);
  }

  // The pointer leads into the connection's setup data, so it stays valid as long as the
  // connection and must not be freed.
  const xcb_visualtype_t* visual(xcb_visualid_t id) const {
    for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == id) return v.data;
      }
    }
    return nullptr;
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
  xcb_atom_t atoms_[ATOM_COUNT] = {};
  pid_t own_pid_ = 0;
  bool composite_ = false;
};

struct Rect {
  std::int32_t x = 0, y = 0;
  std::uint32_t w = 0, h = 0;
};

// The part of a rectangle that lies on the screen.
Rect on_screen(const Connection& conn, Rect r) {
  // Computed in 64 bits so that position plus size cannot overflow. A window at x -100 and 800
  // wide on a 1920 screen gives x0 = 0 and x1 = 700, so 700 columns remain.
  const std::int64_t x0 = std::max<std::int64_t>(r.x, 0), y0 = std::max<std::int64_t>(r.y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(r.x) + r.w, conn.screen_width());
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(r.y) + r.h, conn.screen_height());
  if (x1 <= x0 || y1 <= y0) return Rect{};
  return Rect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::uint32_t>(x1 - x0),
              static_cast<std::uint32_t>(y1 - y0)};
}

// Holds the rectangle found by the listing and does not ask the server again; only capture() makes
// a request, reading that part of the root window.
class X11Display final : public DisplaySource {
 public:
  X11Display(std::shared_ptr<Connection> conn, std::uint32_t id, Rect rect, bool primary)
      : conn_(std::move(conn)), id_(id), rect_(rect), primary_(primary) {}
  // The atom of the RandR monitor's name, or the root window's id when the whole screen is the one
  // display.
  std::uint64_t handle() const override { return id_; }
  std::pair<std::int32_t, std::int32_t> origin() const override { return {rect_.x, rect_.y}; }
  Result<std::uint32_t> width() override { return rect_.w; }
  Result<std::uint32_t> height() override { return rect_.h; }
  Result<bool> is_primary() override { return primary_; }
  Result<Picture> capture() override {
    Rect r = on_screen(*conn_, rect_);
    return conn_->image(conn_->root(), static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                        static_cast<std::uint16_t>(r.w), static_cast<std::uint16_t>(r.h));
  }

 private:
  std::shared_ptr<Connection> conn_;
  std::uint32_t id_;
  Rect rect_;
  bool primary_;
};

// The handle, title and state belong to the client window, while size and pixels belong to the
// frame around it, so the picture includes the window manager's decoration.
class X11Window final : public WindowSource {
 public:
  X11Window(std::shared_ptr<Connection> conn, xcb_window_t client, bool managed)
      : conn_(std::move(conn)), client_(client), managed_(managed) {}

  std::uint64_t handle() const override { return client_; }

  // Tries the window manager's hidden state first, then the older WM_STATE, and the map state
  // last. With a manager, being unmapped alone does not count, as a window on another workspace
  // may be unmapped too.
  Result<bool> is_minimized() override {
    xcb_generic_error_t* err = nullptr;
    auto attrs =
        owned(xcb_get_window_attributes_reply(conn_->c(), xcb_get_window_attributes(conn_->c(), client_), &err));
    if (!attrs) return fail(x_error_text(err));
    auto state = conn_->property(client_, conn_->atom(NET_WM_STATE), XCB_ATOM_ATOM);
    if (!state) return fail(state.error());
    for (auto a : Connection::words(*state)) {
      if (a == conn_->atom(NET_WM_STATE_HIDDEN)) return true;
    }
    auto wm_state = conn_->property(client_, conn_->atom(WM_STATE));
    if (!wm_state) return fail(wm_state.error());
    auto words = Connection::words(*wm_state);
    if (!words.empty() && words[0] == kIconicState) return true;
    // Without a window manager a hidden window is simply unmapped.
    return !managed_ && attrs->map_state != XCB_MAP_STATE_VIEWABLE;
  }

  Result<std::uint32_t> width() override {
    auto f = frame();
    if (!f) return fail(f.error());
    return f->w;
  }
  Result<std::uint32_t> height() override {
    auto f = frame();
    if (!f) return fail(f.error());
    return f->h;
  }

  // Prefers the UTF-8 name and falls back to WM_NAME. An error is returned only when a request
  // fails; a window without any name gives an empty title.
  Result<std::string> title() override {
    auto net = conn_->property(client_, conn_->atom(NET_WM_NAME), conn_->atom(UTF8_STRING));
    if (!net) return fail(net.error());
    if (net->type != XCB_NONE && !net->bytes.empty()) return std::string(net->bytes.begin(), net->bytes.end());
    auto legacy = conn_->property(client_, XCB_ATOM_WM_NAME);
    if (!legacy) return fail(legacy.error());
    if (legacy->type == XCB_ATOM_STRING) {
      // ISO 8859-1 to UTF-8.
      std::string out;
      // Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes two:
      // 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      for (std::uint8_t b : legacy->bytes) {
        if (b < 0x80) {
          out.push_back(static_cast<char>(b));
        } else {
          out.push_back(static_cast<char>(0xC0 | (b >> 6)));
          out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
      }
      return out;
    }
    // Text of another type is passed on byte for byte, and a missing property ends here as an
    // empty string.
    return std::string(legacy->bytes.begin(), legacy->bytes.end());
  }

  Result<Picture> capture() override {
    // Has to come first: frame() also sets frame_window_, which the requests below use.
    auto f = frame();
    if (!f) return fail(f.error());
    // A window on another workspace is unmapped: the screen does not show it.
    xcb_generic_error_t* err0 = nullptr;
    auto attrs =
        owned(xcb_get_window_attributes_reply(conn_->c(), xcb_get_window_attributes(conn_->c(), frame_window_), &err0));
    if (!attrs) return fail(x_error_text(err0));
    if (attrs->map_state != XCB_MAP_STATE_VIEWABLE) return fail("the window is not shown");
    // A compositing manager keeps the whole window's content off screen,
    // obscured parts included.
    if (conn_->composite()) {
      xcb_pixmap_t pixmap = xcb_generate_id(conn_->c());
      // Checked, because the server refuses this for a window that is not redirected, and that
      // answer decides between the two ways of capturing.
      xcb_generic_error_t* err =
          xcb_request_check(conn_->c(), xcb_composite_name_window_pixmap_checked(conn_->c(), frame_window_, pixmap));
      if (!err) {
        auto picture = conn_->image(pixmap, 0, 0, static_cast<std::uint16_t>(f->w), static_cast<std::uint16_t>(f->h));
        // Freed whether or not the copy worked. If it failed, for instance because the window has
        // shrunk since its size was read, the screen copy below is tried.
        xcb_free_pixmap(conn_->c(), pixmap);
        if (picture) return picture;
      } else {
        std::free(err);  // not redirected: no compositing manager
      }
    }
    // Otherwise what the screen shows where the window is.
    Rect r = on_screen(*conn_, *f);
    // This picture shows whatever covers the window, and it is smaller than width() and height()
    // say when the window reaches past the screen edge.
    return conn_->image(conn_->root(), static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                        static_cast<std::uint16_t>(r.w), static_cast<std::uint16_t>(r.h));
  }

 private:
  // The visible frame: the top-level ancestor a window manager drew around
  // the client (the client itself without one), in root coordinates.
  Result<Rect> frame() {
    // Found once and kept, so width(), height() and capture() agree on one size for the life of
    // this object, even if the window is moved or resized meanwhile.
    if (frame_) return *frame_;
    xcb_window_t w = client_;
    // Climbs until the parent is the root, which leaves w at the top-level window. The bound ends
    // the loop if the tree keeps changing during the climb.
    for (int depth = 0; depth < 64; ++depth) {
      xcb_generic_error_t* err = nullptr;
      auto tree = owned(xcb_query_tree_reply(conn_->c(), xcb_query_tree(conn_->c(), w), &err));
      if (!tree) return fail(x_error_text(err));
      if (tree->parent == tree->root || tree->parent == XCB_NONE) break;
      w = tree->parent;
    }
    xcb_generic_error_t* err = nullptr;
    auto geo = owned(xcb_get_geometry_reply(conn_->c(), xcb_get_geometry(conn_->c(), w), &err));
    if (!geo) return fail(x_error_text(err));
    // Geometry is relative to the parent; translating the window's own corner 0,0 gives its
    // position on the root directly.
    auto pos = owned(xcb_translate_coordinates_reply(
        conn_->c(), xcb_translate_coordinates(conn_->c(), w, conn_->root(), 0, 0), &err));
    if (!pos) return fail(x_error_text(err));
    frame_window_ = w;
    frame_ = Rect{pos->dst_x, pos->dst_y, geo->width, geo->height};
    return *frame_;
  }

  std::shared_ptr<Connection> conn_;
  xcb_window_t client_;
  bool managed_;
  xcb_window_t frame_window_ = XCB_NONE;
  std::optional<Rect> frame_;
};

class X11CaptureService final : public CaptureService {
 public:
  // Takes the result of the connecting as it is, so a failure is kept and returned by each
  // listing.
  explicit X11CaptureService(Result<std::shared_ptr<Connection>> conn) : conn_(std::move(conn)) {}

  Result<std::vector<std::unique_ptr<DisplaySource>>> displays() override {
    if (!conn_) return fail(conn_.error());
    auto& conn = *conn_;
    std::vector<std::unique_ptr<DisplaySource>> out;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn->c(), &xcb_randr_id);
    bool monitors = false;
    if (ext && ext->present) {
      auto v = owned(xcb_randr_query_version_reply(conn->c(), xcb_randr_query_version(conn->c(), 1, 5), nullptr));
      // Monitor objects exist since RandR 1.5, so an older server takes the single-display path.
      monitors = v && (v->major_version > 1 || v->minor_version >= 5);
    }
    if (!monitors) {
      // A server without RandR 1.5: the whole screen is one display.
      out.push_back(std::make_unique<X11Display>(conn, conn->root(),
                                                 Rect{0, 0, conn->screen_width(), conn->screen_height()}, true));
      return out;
    }
    xcb_generic_error_t* err = nullptr;
    // The last argument, 1, asks for active monitors only.
    auto reply =
        owned(xcb_randr_get_monitors_reply(conn->c(), xcb_randr_get_monitors(conn->c(), conn->root(), 1), &err));
    if (!reply) return fail(x_error_text(err));
    struct Mon {
      std::uint32_t name;
      Rect rect;
      bool primary;
    };
    std::vector<Mon> mons;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
      mons.push_back(
          Mon{it.data->name, Rect{it.data->x, it.data->y, it.data->width, it.data->height}, it.data->primary != 0});
    }
    // The server lists the primary monitor first; number them by where they
    // stand instead, left to right, then top to bottom.
    std::stable_sort(mons.begin(), mons.end(), [](const Mon& a, const Mon& b) {
      // Monitors at (1920,0), (0,1080) and (0,0) come out as (0,0), (0,1080), (1920,0). The sort
      // is stable, so mirrored monitors at the same place keep the server's order.
      return a.rect.x != b.rect.x ? a.rect.x < b.rect.x : a.rect.y < b.rect.y;
    });
    for (const auto& m : mons) out.push_back(std::make_unique<X11Display>(conn, m.name, m.rect, m.primary));
    return out;
  }

  Result<std::vector<std::unique_ptr<WindowSource>>> windows() override {
    if (!conn_) return fail(conn_.error());
    auto& conn = *conn_;
    std::vector<std::unique_ptr<WindowSource>> out;
    bool managed = false;
    auto candidates = managed_clients(managed);
    if (!candidates) return fail(candidates.error());
    // Workspaces are the window manager's concept, so without its list this stays empty and
    // excluded() skips that test.
    const auto desktop = managed ? current_desktop() : std::nullopt;
    for (xcb_window_t w : *candidates) {
      if (excluded(w, desktop)) continue;
      out.push_back(std::make_unique<X11Window>(conn, w, managed));
    }
    return out;
  }

 private:
  // Client windows, topmost first: the window manager's stacking list when
  // one runs, else the root's mapped children.
  Result<std::vector<xcb_window_t>> managed_clients(bool& managed) {
    auto& conn = *conn_;
    std::vector<xcb_window_t> clients;
    // Falls through to the window tree when no manager runs or its list cannot be read; managed
    // then stays false, which changes how is_minimized() judges unmapped windows.
    if (wm_running()) {
      auto list = conn->property(conn->root(), conn->atom(NET_CLIENT_LIST_STACKING), XCB_ATOM_WINDOW);
      if (list && list->type != XCB_NONE) {
        managed = true;
        for (auto w : Connection::words(*list)) clients.push_back(w);
        // The stacking list runs from bottom to top, and the result is to start with the topmost
        // window.
        std::reverse(clients.begin(), clients.end());
        return clients;
      }
    }
    xcb_generic_error_t* err = nullptr;
    auto tree = owned(xcb_query_tree_reply(conn->c(), xcb_query_tree(conn->c(), conn->root()), &err));
    if (!tree) return fail(x_error_text(err));
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Children come bottom to top.
    for (int i = count - 1; i >= 0; --i) {
      auto attrs =
          owned(xcb_get_window_attributes_reply(conn->c(), xcb_get_window_attributes(conn->c(), children[i]), nullptr));
      // Override-redirect windows, such as menus and tooltips, bypass the window manager, and
      // input-only windows have no pixels. A window that vanished since the tree was read has no
      // attributes and is skipped too.
      if (!attrs || attrs->override_redirect || attrs->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
      if (attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      clients.push_back(client_of(children[i]));
    }
    return clients;
  }

  // The root names a check window, which must carry the same property naming itself. The root's
  // property can outlive its manager, so the second read proves that the window still exists and
  // still serves this purpose.
  bool wm_running() {
    auto& conn = *conn_;
    auto check = conn->property(conn->root(), conn->atom(NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW);
    if (!check) return false;
    auto w = Connection::words(*check);
    if (w.empty()) return false;
    auto again = conn->property(w[0], conn->atom(NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW);
    if (!again) return false;  // a stale check window
    auto w2 = Connection::words(*again);
    return !w2.empty() && w2[0] == w[0];
  }

  // A frame of a window manager without the stacking list holds the client
  // (the window with WM_STATE) somewhere below it.
  xcb_window_t client_of(xcb_window_t top) {
    auto& conn = *conn_;
    std::vector<xcb_window_t> level{top};
    // Searches level by level through the top window, its children and its grandchildren, so the
    // match nearest the top wins. If none has WM_STATE, the top window itself is the client.
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
      std::vector<xcb_window_t> next;
      for (xcb_window_t w : level) {
        auto st = conn->property(w, conn->atom(WM_STATE), XCB_GET_PROPERTY_TYPE_ANY, 1);
        if (st && st->type != XCB_NONE) return w;
        auto tree = owned(xcb_query_tree_reply(conn->c(), xcb_query_tree(conn->c(), w), nullptr));
        if (!tree) continue;
        const xcb_window_t* kids = xcb_query_tree_children(tree.get());
        next.insert(next.end(), kids, kids + xcb_query_tree_children_length(tree.get()));
      }
      level = std::move(next);
    }
    return top;
  }

  std::optional<std::uint32_t> current_desktop() {
    auto& conn = *conn_;
    auto cur = conn->property(conn->root(), conn->atom(NET_CURRENT_DESKTOP), XCB_ATOM_CARDINAL, 1);
    if (!cur) return std::nullopt;
    auto words = Connection::words(*cur);
    if (words.empty()) return std::nullopt;
    return words[0];
  }

  // Not recordable sources: our own windows; the desktop; docks and panels,
  // toolbars, menus, utility and splash windows, tooltips and notifications
  // (the first type the window names that is known decides); windows kept
  // off the taskbar; windows on another workspace, which the screen does
  // not show.
  bool excluded(xcb_window_t w, std::optional<std::uint32_t> desktop) {
    // A property that cannot be read only skips its own test, so a window is left out on positive
    // evidence alone.
    auto& conn = *conn_;
    auto pid = conn->property(w, conn->atom(NET_WM_PID), XCB_ATOM_CARDINAL, 1);
    if (pid) {
      auto words = Connection::words(*pid);
      // A pid means something only on its own machine: a remote program shown here may happen to
      // have our number, so the host is compared as well.
      if (!words.empty() && static_cast<pid_t>(words[0]) == conn->own_pid() && same_machine(w)) return true;
    }
    auto type = conn->property(w, conn->atom(NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM);
    if (type) {
      for (auto a : Connection::words(*type)) {
        // The list is in order of preference. For an unknown type followed by DOCK and NORMAL, the
        // unknown one is passed over and DOCK excludes the window; with NORMAL first, the loop
        // stops and the window stays.
        if (a == conn->atom(NET_WM_WINDOW_TYPE_NORMAL) || a == conn->atom(NET_WM_WINDOW_TYPE_DIALOG)) break;
        bool known = a == conn->atom(NET_WM_WINDOW_TYPE_DESKTOP);
        for (int id = NET_WM_WINDOW_TYPE_DOCK; id <= NET_WM_WINDOW_TYPE_DND && !known; ++id)
          known = a == conn->atom(static_cast<AtomId>(id));
        if (known) return true;
      }
    }
    auto state = conn->property(w, conn->atom(NET_WM_STATE), XCB_ATOM_ATOM);
    if (state) {
      for (auto a : Connection::words(*state))
        if (a == conn->atom(NET_WM_STATE_SKIP_TASKBAR)) return true;
    }
    if (desktop) {
      auto on = conn->property(w, conn->atom(NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 1);
      if (on) {
        auto words = Connection::words(*on);
        // A window without this property is kept, as is one shown on every workspace.
        if (!words.empty() && words[0] != kAllDesktops && words[0] != *desktop) return true;
      }
    }
    return false;
  }

  bool same_machine(xcb_window_t w) {
    auto& conn = *conn_;
    auto machine = conn->property(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
    if (!machine || machine->bytes.empty()) return true;  // unnamed: trust the pid
    // One byte less than the buffer is offered, so the last one stays zero and the name is
    // terminated even if it was cut off.
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0) return true;
    std::string name(machine->bytes.begin(), machine->bytes.end());
    while (!name.empty() && name.back() == '\0') name.pop_back();
    return name == host;
  }

  Result<std::shared_ptr<Connection>> conn_;
};

}  // namespace

// Never returns null: a failed connection is stored in the service and shows up when something is
// listed.
std::unique_ptr<CaptureService> make_x11_capture_service(const X11Options& options) {
  return std::make_unique<X11CaptureService>(Connection::open(options));
}

}  // namespace corvane::capture
