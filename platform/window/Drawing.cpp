// Image lists and the drawing surface of owner-drawn rows and buttons: what the owner
// draws is recorded and becomes part of the screen's description.
#include <map>

#include "WindowSystem.h"
#include "handset/Errors.h"
#include "handset/Resources.h"

namespace handset {

struct ImageListTag {};
struct DrawSurfaceTag {};

namespace windows {

namespace {

struct ImageListObject {
  int width = 0;
  int height = 0;
  std::vector<std::u16string> pictures;  // the file each picture comes from
};

std::map<uintptr_t, std::shared_ptr<ImageListObject>>& ImageLists() {
  static auto* lists = new std::map<uintptr_t, std::shared_ptr<ImageListObject>>();
  return *lists;
}
uintptr_t nextImageList = 0x100;

std::shared_ptr<ImageListObject> FindList(ImageListHandle list) {
  std::lock_guard lock(WindowTable::Get().Lock());
  auto it = ImageLists().find(reinterpret_cast<uintptr_t>(list));
  return it == ImageLists().end() ? nullptr : it->second;
}

struct Recorder {
  JsonValue texts = JsonValue::Array();
  JsonValue images = JsonValue::Array();
  std::u16string background;
  bool highlighted = false;
  bool focusRect = false;
};

}  // namespace

JsonValue DrawOwnerItem(WindowHandle control, int item, uint32_t state, const Rect& rect, intptr_t itemData,
                        uint32_t controlType) {
  auto o = Object(control);
  Recorder recorder;
  if (o && o->parent) {
    DrawItemInfo info{controlType, static_cast<uint32_t>(o->id), item, kOdaDrawEntire, state, control,
                      reinterpret_cast<DrawSurface>(&recorder), rect, itemData};
    SendMessage(o->parent, kWmDrawItem, static_cast<uintptr_t>(o->id), reinterpret_cast<intptr_t>(&info));
  }
  JsonValue out = JsonValue::Object();
  out["texts"] = std::move(recorder.texts);
  out["images"] = std::move(recorder.images);
  if (!recorder.background.empty()) out["background"] = recorder.background;
  out["highlighted"] = recorder.highlighted;
  return out;
}

}  // namespace windows

using namespace windows;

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
  for (int i = 0; i < count; ++i) l->pictures.emplace_back(picture->file);
  return first;
}

int ImageListAddIcon(ImageListHandle list, ModuleHandle instance, int iconId) {
  auto l = FindList(list);
  const PictureResource* picture = FindPicture(instance, iconId);
  if (!l || !picture) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  std::lock_guard lock(WindowTable::Get().Lock());
  l->pictures.emplace_back(picture->file);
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
  auto* r = reinterpret_cast<Recorder*>(surface);
  JsonValue t = JsonValue::Object();
  t["text"] = text;
  t["x"] = rect.left;
  if (format & kDtRight) t["align"] = "right";
  else if (format & kDtCenter) t["align"] = "center";
  r->texts.Push(std::move(t));
}

void FillRect(DrawSurface surface, const Rect& rect, uint32_t colour) {
  if (surface == nullptr) return;
  if (colour == GetSysColor(kColorHighlight)) reinterpret_cast<Recorder*>(surface)->highlighted = true;
}

void DrawPicture(DrawSurface surface, ModuleHandle instance, int pictureId, const Rect& rect) {
  if (surface == nullptr) return;
  if (const PictureResource* p = FindPicture(instance, pictureId))
    reinterpret_cast<Recorder*>(surface)->background = std::u16string(p->file);
}

void DrawImage(DrawSurface surface, ImageListHandle list, int index, int x, int y) {
  if (surface == nullptr) return;
  auto l = FindList(list);
  JsonValue image = JsonValue::Object();
  image["index"] = index;
  if (l && index >= 0 && index < static_cast<int>(l->pictures.size())) image["file"] = l->pictures[index];
  reinterpret_cast<Recorder*>(surface)->images.Push(std::move(image));
}

void SetTextColor(DrawSurface surface, uint32_t colour) {}

void DrawFocusRect(DrawSurface surface, const Rect& rect) {
  if (surface != nullptr) reinterpret_cast<Recorder*>(surface)->focusRect = true;
}

}  // namespace handset
