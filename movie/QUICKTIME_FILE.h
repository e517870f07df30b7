// QUICKTIME_FILE: the bytes of a Motion-JPEG QuickTime movie around its
// frames, for a movie whose frames are already compressed.
//
// The file is "mdat" (an 8-byte header, then the frames' JPEG streams back
// to back from file offset 8) followed by "moov", the index that ends the
// file. Every size is known from the frame size and the streams' lengths, so
// both pieces are made here whole, before any byte reaches the file: the
// file is then written front to back in one pass, and a pipe or FIFO gets
// the same bytes as a regular file.
//
// Every multi-byte field is big-endian. `fieldsAsInMemory` is the writer's
// byte-order flag: when set, 2- and 4-byte fields are taken to lie
// big-endian in memory already and are copied as they are (atom sizes are
// big-endian always).
//
// Sizes and offsets are 32-bit: the caller keeps the file below 4 GiB.
#ifndef QUICKTIME_FILE_H
#define QUICKTIME_FILE_H

#include <cstdint>
#include <vector>

class QUICKTIME_FILE {
public:
  using BYTES = std::vector<unsigned char>;

  // A movie of frames of width by height pixels whose JPEG streams have
  // these lengths, in file order (the vector is read, not copied: it must
  // outlive this object).
  QUICKTIME_FILE(int width, int height, const std::vector<uint32_t>& sampleSizes,
                 bool fieldsAsInMemory);

  // Bytes of "moov" for a movie of n frames, and of the whole file whose
  // streams take sampleBytes: the index grows by 8 bytes a frame, every
  // other atom has a fixed size.
  static constexpr uint64_t moovBytes(uint64_t frames) { return 657 + 8 * frames; }
  static constexpr uint64_t fileBytes(uint64_t frames, uint64_t sampleBytes)
  {
    return 8 + sampleBytes + moovBytes(frames);
  }

  // The "mdat" header: its size (8 plus every stream) and type.
  BYTES mdatHeader() const;
  // The whole "moov" atom, with the chunk offsets of streams that follow
  // the "mdat" header at file offset 8.
  BYTES moov() const;

  // The 36-byte identity matrix of the movie and track headers.
  static BYTES identityMatrix(bool fieldsAsInMemory);

private:
  int _width;
  int _height;
  const std::vector<uint32_t>& _sampleSizes;
  bool _fieldsAsInMemory;
};

#endif
