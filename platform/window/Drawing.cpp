// Image lists and drawing surfaces: what a window paints, or an owner draws on a row or a
// button, is recorded as a display list and becomes part of the screen's description.
#include <cstdio>
#include <map>

#include "WindowSystem.h"
#include "handset/Errors.h"
#include "handset/Resources.h"

namespace handset {

// Turns drawing calls into data: each call that takes a DrawSurface appends JSON entries to the
// DeviceContext behind it, and no pixels are touched. DrawOwnerItem supplies such a context for
// one row or button, sends the parent a draw message, and returns what was recorded while that
// message was handled. Image lists are the other half: numbered objects in a shared table, guarded
// by the window table's lock, that map an index to a picture file. DrawImage joins the two by
// looking up an index and recording the file it finds.
struct ImageListTag {};
struct DrawSurfaceTag {};

namespace windows {

namespace {

struct ImageListPicture {
  std::u16string file;    // the picture's file, relative to its module's folder
  std::u16string module;  // the library it comes with; empty for the program's own
};
struct ImageListObject {
  int width = 0;
  int height = 0;
  std::vector<ImageListPicture> pictures;
};

// The map is touched only with the window table's lock held. It is allocated once and not
// destroyed at exit, so code that runs during shutdown can still reach it.
std::map<uintptr_t, std::shared_ptr<ImageListObject>>& ImageLists() {
  static auto* lists = new std::map<uintptr_t, std::shared_ptr<ImageListObject>>();
  return *lists;
}
// Ids start above zero, so a null handle never names a list, and they only count up, so the handle
// of a destroyed list does not find a newer one.
uintptr_t nextImageList = 0x100;

// Returns shared ownership, so a caller can go on using the list after the lock is released, even
// if ImageListDestroy removes it meanwhile. An unknown handle gives null.
std::shared_ptr<ImageListObject> FindList(ImageListHandle list) {
  std::lock_guard lock(WindowTable::Get().Lock());
  auto it = ImageLists().find(reinterpret_cast<uintptr_t>(list));
  return it == ImageLists().end() ? nullptr : it->second;
}

// A surface handle is simply the address of a DeviceContext, so it is valid only as long as that
// object lives.
DeviceContext* ContextOf(DrawSurface surface) { return reinterpret_cast<DeviceContext*>(surface); }

}  // namespace

// The lowest byte is red and comes first: 0x6A240A becomes "#0a246a". Bits above the low 24 are
// ignored. The buffer holds exactly the seven characters and the terminator.
std::string ColourText(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

JsonValue DrawOwnerItem(WindowHandle control, int item, uint32_t state, const Rect& rect, intptr_t itemData,
                        uint32_t controlType) {
  auto o = Object(control);
  // Lives on this stack frame, so the owner may use the surface only while it handles the message.
  // Without a parent the context stays as constructed and its defaults are returned.
  DeviceContext context;
  if (o && o->parent) {
    DrawItemInfo info{controlType, static_cast<uint32_t>(o->id), item, kOdaDrawEntire, state, control,
                      reinterpret_cast<DrawSurface>(&context), rect, itemData};
    // Has to be a send, not a post: the recorded entries are read right after it returns, and info
    // and context end with this function.
    SendMessage(o->parent, kWmDrawItem, static_cast<uintptr_t>(o->id), reinterpret_cast<intptr_t>(&info));
  }
  JsonValue out = JsonValue::Object();
  out["texts"] = std::move(context.texts);
  out["images"] = std::move(context.images);
  if (!context.background.empty()) out["background"] = context.background;
  out["highlighted"] = context.highlighted;
  out["drawing"] = std::move(context.ops);
  return out;
}

}  // namespace windows

using namespace windows;

// The positive width checked here is what lets ImageListAddPicture divide by it.
ImageListHandle ImageListCreate(int width, int height, uint32_t flags, int initial, int grow) {
  if (width <= 0 || height <= 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::lock_guard lock(WindowTable::Get().Lock());
  auto list = std::make_shared<ImageListObject>();
  list->width = width;
  list->height = height;
  uintptr_t id = nextImageList++;
  ImageLists()[id] = list;
  return reinterpret_cast<ImageListHandle>(id);
}

bool ImageListDestroy(ImageListHandle list) {
  std::lock_guard lock(WindowTable::Get().Lock());
  return ImageLists().erase(reinterpret_cast<uintptr_t>(list)) > 0;
}

// Adds one entry for each whole cell of the strip and returns the index of the first. With
// 16-pixel cells, a 70-pixel picture adds 4 entries and the last 6 pixels count for nothing; a
// picture narrower than a cell still adds one.
int ImageListAddPicture(ImageListHandle list, ModuleHandle instance, int pictureId) {
  auto l = FindList(list);
  const PictureResource* picture = FindPicture(instance, pictureId);
  if (!l || !picture) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  std::lock_guard lock(WindowTable::Get().Lock());
  int first = static_cast<int>(l->pictures.size());
  int count = picture->width >= l->width ? picture->width / l->width : 1;
  const std::u16string module = ModuleOfResource(picture);
  for (int i = 0; i < count; ++i) l->pictures.push_back({std::u16string(picture->file), module});
  return first;
}

// Adds exactly one entry whatever the picture's width, unlike ImageListAddPicture, which splits a
// strip.
int ImageListAddIcon(ImageListHandle list, ModuleHandle instance, int iconId) {
  auto l = FindList(list);
  const PictureResource* picture = FindPicture(instance, iconId);
  if (!l || !picture) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  const std::u16string module = ModuleOfResource(picture);
  std::lock_guard lock(WindowTable::Get().Lock());
  l->pictures.push_back({std::u16string(picture->file), module});
  return static_cast<int>(l->pictures.size()) - 1;
}

int ImageListGetCount(ImageListHandle list) {
  auto l = FindList(list);
  if (!l) return 0;
  std::lock_guard lock(WindowTable::Get().Lock());
  return static_cast<int>(l->pictures.size());
}

bool ImageListGetSize(ImageListHandle list, int* width, int* height) {
  auto l = FindList(list);
  if (!l) return false;
  // Width and height are set before the list enters the table and do not change afterwards, so
  // they are read without the lock. Either pointer may be null.
  if (width) *width = l->width;
  if (height) *height = l->height;
  return true;
}

ImageListHandle ImageListLoadBitmap(ModuleHandle instance, int bitmapId, int width, int grow, uint32_t mask) {
  const PictureResource* picture = FindPicture(instance, bitmapId);
  if (picture == nullptr || width <= 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  // The cell height is the picture's full height, so the strip is cut in one direction only. The
  // caller owns the list and ends it with ImageListDestroy.
  ImageListHandle list = ImageListCreate(width, picture->height, 0, 0, grow);
  ImageListAddPicture(list, instance, bitmapId);
  return list;
}

uint32_t GetSysColor(int index) {
  switch (index) {
    case kColorWindow: return 0xFFFFFF;
    case kColorWindowText: return 0x000000;
    case kColorHighlight: return 0x6A240A;
    case kColorHighlightText: return 0xFFFFFF;
  }
  return 0xC0C0C0;
}

void DrawText(DrawSurface surface, std::u16string_view text, const Rect& rect, uint32_t format) {
  if (surface == nullptr) return;
  DeviceContext* context = ContextOf(surface);
  JsonValue t = JsonValue::Object();
  t["text"] = text;
  t["x"] = rect.left;
  // Right wins when both flags are set; left-aligned text gets no "align" entry at all.
  const char* align = (format & kDtRight) ? "right" : (format & kDtCenter) ? "center" : nullptr;
  if (align) t["align"] = align;
  context->texts.Push(std::move(t));
  JsonValue op = JsonValue::Object();
  op["text"] = text;
  op["rect"] = RectValue(rect);
  // The colour is taken at the moment of the call, so SetTextColor has to come before the text it
  // is meant for.
  op["colour"] = ColourText(context->textColour);
  if (align) op["align"] = align;
  context->ops.Push(std::move(op));
}

void FillRect(DrawSurface surface, const Rect& rect, uint32_t colour) {
  if (surface == nullptr) return;
  DeviceContext* context = ContextOf(surface);
  // Filling with exactly the system highlight colour is how an owner marks an item as selected.
  // Later fills do not clear the flag.
  if (colour == GetSysColor(kColorHighlight)) context->highlighted = true;
  JsonValue op = JsonValue::Object();
  op["fill"] = ColourText(colour);
  op["rect"] = RectValue(rect);
  context->ops.Push(std::move(op));
}

void DrawPicture(DrawSurface surface, ModuleHandle instance, int pictureId, const Rect& rect) {
  if (surface == nullptr) return;
  const PictureResource* p = FindPicture(instance, pictureId);
  if (p == nullptr) return;
  DeviceContext* context = ContextOf(surface);
  // Each picture replaces the one before, so the last one drawn is reported as the background,
  // while the display list keeps them all.
  context->background = std::u16string(p->file);
  JsonValue op = JsonValue::Object();
  op["picture"] = p->file;
  const std::u16string module = ModuleOfResource(p);
  if (!module.empty()) op["module"] = module;
  op["rect"] = RectValue(rect);
  JsonValue size = JsonValue::Array();
  size.Push(p->width);
  size.Push(p->height);
  op["size"] = std::move(size);
  context->ops.Push(std::move(op));
}

void DrawImage(DrawSurface surface, ImageListHandle list, int index, int x, int y) {
  if (surface == nullptr) return;
  auto l = FindList(list);
  JsonValue image = JsonValue::Object();
  image["index"] = index;
  // An index outside the list still leaves an entry with its number in the images, but adds
  // nothing to the display list.
  const bool known = l && index >= 0 && index < static_cast<int>(l->pictures.size());
  const ImageListPicture picture = known ? l->pictures[static_cast<size_t>(index)] : ImageListPicture{};
  if (known) image["file"] = picture.file;
  if (!picture.module.empty()) image["module"] = picture.module;
  DeviceContext* context = ContextOf(surface);
  context->images.Push(std::move(image));
  if (!known) return;
  JsonValue op = JsonValue::Object();
  op["image"] = picture.file;
  if (!picture.module.empty()) op["module"] = picture.module;
  // The cell size comes from the list: a 16 by 16 image at (10, 4) covers {10, 4, 26, 20}.
  op["rect"] = RectValue(Rect{x, y, x + l->width, y + l->height});
  context->ops.Push(std::move(op));
}

void SetTextColor(DrawSurface surface, uint32_t colour) {
  if (surface != nullptr) ContextOf(surface)->textColour = colour;
}

void DrawFocusRect(DrawSurface surface, const Rect& rect) {
  if (surface == nullptr) return;
  DeviceContext* context = ContextOf(surface);
  context->focusRect = true;
  JsonValue op = JsonValue::Object();
  op["focus"] = RectValue(rect);
  context->ops.Push(std::move(op));
}

}  // namespace handset
