/*
 * Provides the one shared ImageLibrary, built on the first call.
 */
#include "vstgui/ImageLibrary.h"

namespace VSTGUI {

ImageLibrary& imageLibrary() {
  static ImageLibrary library;
  return library;
}

}  // namespace VSTGUI
