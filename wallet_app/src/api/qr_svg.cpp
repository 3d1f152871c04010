#include "qr_svg.h"

#include <cstdint>
#include <vector>

#include "qrcodegen.hpp"

namespace wallet {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

// The generator's text entry point stops at a NUL byte; such data is
// encoded as plain bytes instead so that nothing is cut off.
std::vector<QrSegment> segments_for(const std::string& data) {
  if (data.find('\0') == std::string::npos) return QrSegment::makeSegments(data.c_str());
  return {QrSegment::makeBytes(std::vector<uint8_t>(data.begin(), data.end()))};
}

}  // namespace

std::string qr_svg(const std::string& data) {
  const QrCode qr = QrCode::encodeSegments(segments_for(data), QrCode::Ecc::MEDIUM);
  const int size = qr.getSize();
  const std::string extent = std::to_string((size + 2 * kQrBorder) * kQrBoxSize);

  std::string path;
  // Each horizontal run of dark modules becomes one rectangle.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size;) {
      if (!qr.getModule(x, y)) {
        ++x;
        continue;
      }
      int run = 0;
      while (x + run < size && qr.getModule(x + run, y)) ++run;
      if (!path.empty()) path.push_back(' ');
      path += "M" + std::to_string((x + kQrBorder) * kQrBoxSize) + "," +
              std::to_string((y + kQrBorder) * kQrBoxSize) + "h" +
              std::to_string(run * kQrBoxSize) + "v" + std::to_string(kQrBoxSize) + "h-" +
              std::to_string(run * kQrBoxSize) + "z";
      x += run;
    }
  }

  std::string svg;
  svg.reserve(path.size() + 400);
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + extent +
         "\" height=\"" + extent + "\" viewBox=\"0 0 " + extent + " " + extent + "\">";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>";
  svg += "<path d=\"" + path + "\" fill=\"#000000\" shape-rendering=\"crispEdges\"/>";
  svg += "</svg>\n";
  return svg;
}

}  // namespace wallet
