/*
 * Supplies the program's icon from a file tree compiled into the binary, in two forms: decoded
 * pixbufs for the window, and, when the default icon theme lacks the icon, files copied below a
 * data folder for the tray. Icons() builds the tree once and both functions walk its files.
 */
#include "desktop/app_icon.h"

#include <gtk/gtk.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/file_tree.h"

namespace kv {
// The compiled-in icon tree (generated at build time).
const EmbeddedFile* EmbeddedFiles_icons();
}  // namespace kv

namespace kv::desktop {
namespace {

const FileTree& Icons() {
  // The static is built on first use and shared by every later call.
  static const auto tree = EmbeddedTree(EmbeddedFiles_icons());
  return *tree;
}

GdkPixbuf* DecodePng(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  // Both the write and the close must succeed. The pixbuf belongs to the loader, so it takes its
  // own reference to outlive the unref below.
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

GList* AppIconPixbufs() {
  GList* list = nullptr;
  for (const std::string& path : Icons().Files()) {
    // Non-PNG files and files that fail to read or decode are skipped, so the list can come back
    // null.
    if (!path.ends_with(".png")) continue;
    auto bytes = Icons().ReadFile(path);
    if (!bytes) continue;
    if (GdkPixbuf* pixbuf = DecodePng(*bytes)) list = g_list_append(list, pixbuf);
  }
  return list;
}

std::string TrayIconFolder(const std::string& data_folder) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kAppIconName) || data_folder.empty()) return "";
  for (const std::string& path : Icons().Files()) {
    auto bytes = Icons().ReadFile(path);
    const std::string target = data_folder + "/" + path;  // path starts with "icons/"
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    // Any failure gives an empty result, and files already written are left in place.
    if (!bytes || error || !WriteFileAtomic(target, *bytes).ok()) return "";
  }
  return data_folder + "/icons";
}

}  // namespace kv::desktop
