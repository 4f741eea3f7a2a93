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
      if (!compress(dict->stream)) continue;
      dict->write_fn = data_as_is;
      dict->after_write_fn = filter_back;
      ++done;
    }
  }
  return done;
}

bool StreamCompressor::compress(void* memory_stream) {
  const auto stream = static_cast<HPDF_Stream>(memory_stream);
  // As libharu's deflateInit: level, window, memory and strategy all zlib's defaults.
  if (!ready_) ready_ = deflateInit(&z_, Z_DEFAULT_COMPRESSION) == Z_OK;
  else if (deflateReset(&z_) != Z_OK) return false;
  if (!ready_) return false;
  out_.resize(deflateBound(&z_, stream->size));
  z_.next_out = reinterpret_cast<Bytef*>(out_.data());
  z_.avail_out = static_cast<uInt>(out_.size());
  const auto attr = static_cast<HPDF_MemStreamAttr>(stream->attr);
  HPDF_UINT32 fed = 0;
  for (HPDF_UINT part = 0; part < attr->buf->count; ++part) {
    HPDF_UINT length = 0;
    HPDF_BYTE* bytes = HPDF_MemStream_GetBufPtr(stream, part, &length);
    if (!bytes) return false;
    if (length == 0) continue;
    z_.next_in = bytes;
    z_.avail_in = length;
    fed += length;
    if (deflate(&z_, Z_NO_FLUSH) != Z_OK || z_.avail_in != 0) return false;
  }
  if (fed != stream->size || deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
  const HPDF_UINT length = static_cast<HPDF_UINT>(z_.total_out);
  HPDF_MemStream_FreeData(stream);
  return HPDF_Stream_Write(stream, reinterpret_cast<const HPDF_BYTE*>(out_.data()), length) == HPDF_OK;
}

}  // namespace prentis
