#include "pdf_streams.h"

#include <hpdf.h>

namespace prentis {

namespace {

// libharu writes a stream's dictionary (its /Filter from the dictionary's
// filter) and then its data (compressed when that filter says so): the
// filter is taken off between the two for data compressed already, and put
// back after, for the next save.
HPDF_STATUS data_as_is(HPDF_Dict dict, HPDF_Stream) {
  dict->filter = HPDF_STREAM_FILTER_NONE;
  return HPDF_OK;
}

HPDF_STATUS filter_back(HPDF_Dict dict) {
  dict->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
  return HPDF_OK;
}

}  // namespace

StreamCompressor::~StreamCompressor() {
  if (ready_) deflateEnd(&z_);
}

void StreamCompressor::mark_compressed(void* dict_handle) {
  const auto dict = static_cast<HPDF_Dict>(dict_handle);
  dict->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
  dict->write_fn = data_as_is;
  dict->after_write_fn = filter_back;
}

int StreamCompressor::compress_streams(void* doc) {
  const auto pdf = static_cast<HPDF_Doc>(doc);
  int done = 0;
  for (HPDF_Xref xref = pdf->xref; xref; xref = xref->prev) {
    for (HPDF_UINT i = 0; i < xref->entries->count; ++i) {
      const auto entry = static_cast<HPDF_XrefEntry>(HPDF_List_ItemAt(xref->entries, i));
      const auto header = entry ? static_cast<HPDF_Obj_Header*>(entry->obj) : nullptr;
      if (!header || (header->obj_class & HPDF_OCLASS_ANY) != HPDF_OCLASS_DICT) continue;
      const auto dict = static_cast<HPDF_Dict>(entry->obj);
      // Only what libharu would compress and writes the plain way (an empty
      // stream is written as nothing at all).
      if (!dict->stream || dict->stream->type != HPDF_STREAM_MEMORY || dict->stream->size == 0 ||
          dict->filter != HPDF_STREAM_FILTER_FLATE_DECODE || dict->write_fn || dict->after_write_fn)
        continue;
      if (!compress_stream(dict->stream)) continue;
      mark_compressed(dict);
      ++done;
    }
  }
  return done;
}

bool StreamCompressor::compress(const std::vector<std::string_view>& pieces, std::string& out) {
  // As libharu's deflateInit: level, window, memory and strategy all zlib's defaults.
  if (!ready_) ready_ = deflateInit(&z_, Z_DEFAULT_COMPRESSION) == Z_OK;
  else if (deflateReset(&z_) != Z_OK) return false;
  if (!ready_) return false;
  uLong size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  out.resize(deflateBound(&z_, size));
  z_.next_out = reinterpret_cast<Bytef*>(out.data());
  z_.avail_out = static_cast<uInt>(out.size());
  for (const std::string_view piece : pieces) {
    if (piece.empty()) continue;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z_.avail_in = static_cast<uInt>(piece.size());
    if (deflate(&z_, Z_NO_FLUSH) != Z_OK || z_.avail_in != 0) return false;
  }
  if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
  out.resize(z_.total_out);
  return true;
}

bool StreamCompressor::compress_stream(void* memory_stream) {
  const auto stream = static_cast<HPDF_Stream>(memory_stream);
  const auto attr = static_cast<HPDF_MemStreamAttr>(stream->attr);
  std::vector<std::string_view> pieces;
  std::size_t size = 0;
  for (HPDF_UINT part = 0; part < attr->buf->count; ++part) {
    HPDF_UINT length = 0;
    const HPDF_BYTE* bytes = HPDF_MemStream_GetBufPtr(stream, part, &length);
    if (!bytes) return false;
    pieces.emplace_back(reinterpret_cast<const char*>(bytes), length);
    size += length;
  }
  if (size != stream->size || !compress(pieces, out_)) return false;
  HPDF_MemStream_FreeData(stream);
  return HPDF_Stream_Write(stream, reinterpret_cast<const HPDF_BYTE*>(out_.data()),
                           static_cast<HPDF_UINT>(out_.size())) == HPDF_OK;
}

}  // namespace prentis
