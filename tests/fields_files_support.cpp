#include "fields_files_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string quoted(const std::string& word)
{
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; returns its standard output, and its exit status
// through `status`.
std::string commandOutput(const std::string& command, int& status)
{
  std::string output;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

std::string toolCommand(const std::string& arguments)
{
  return quoted(SYSTEM_PYTHON3) + " " + quoted(FIELDS_IMAGE_TOOL) + " " + arguments;
}

std::string readText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}

ScratchFolder::ScratchFolder()
{
  char pattern[] = "/tmp/fields_files_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) std::abort();
  _path = made;
}

ScratchFolder::~ScratchFolder()
{
  std::error_code ignored;
  std::filesystem::remove_all(_path, ignored);
}

std::string printedBy(const std::function<void()>& call)
{
  char name[] = "/tmp/fields_stdout_XXXXXX";
  const int capture = mkstemp(name);
  if (capture < 0) std::abort();
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(capture, STDOUT_FILENO);
  call();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(capture);
  const std::string text = readText(name);
  unlink(name);
  return text;
}

ChildEnd runInChild(const std::function<void()>& call)
{
  char outName[] = "/tmp/fields_child_out_XXXXXX";
  char errName[] = "/tmp/fields_child_err_XXXXXX";
  const int out = mkstemp(outName);
  const int err = mkstemp(errName);
  if (out < 0 || err < 0) std::abort();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    call();
    std::fflush(stdout);
    _exit(99);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  close(out);
  close(err);
  ChildEnd end;
  end.exited = WIFEXITED(raw);
  end.status = end.exited ? WEXITSTATUS(raw) : -1;
  end.out = readText(outName);
  end.err = readText(errName);
  unlink(outName);
  unlink(errName);
  return end;
}

std::vector<std::string> linesOf(const std::string& text)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + " (no line end)");
  return lines;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<unsigned char> fileBytes(const std::string& path)
{
  const std::string text = readText(path);
  return std::vector<unsigned char>(text.begin(), text.end());
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

DecodedImage decodeImage(const std::string& path)
{
  int status = 0;
  const std::string output = commandOutput(toolCommand("decode " + quoted(path)), status);
  DecodedImage image;
  EXPECT_EQ(status, 0) << "Pillow could not decode " << path;
  if (status != 0) return image;
  std::istringstream in(output);
  in >> image.format >> image.mode >> image.width >> image.height >> image.bitDepth >>
      image.colorType >> image.interlace;
  std::string samplesLine;
  std::getline(in, samplesLine);
  std::getline(in, samplesLine);
  std::istringstream samples(samplesLine);
  int sample;
  while (samples >> sample) image.samples.push_back(sample);
  int baseline = 0;
  if (in >> image.jpegLargestQuantizer >> baseline) image.jpegBaseline = baseline == 1;
  return image;
}

void makePng(const std::string& path, int colorType, int bitDepth, int width, int height,
             bool interlaced, const std::vector<int>& samples)
{
  std::ostringstream arguments;
  arguments << "make " << quoted(IMAGEMAGICK_CONVERT) << " " << quoted(path) << " " << colorType << " "
            << bitDepth << " " << width << " " << height << " " << (interlaced ? 1 : 0);
  for (int s : samples) arguments << " " << s;
  int status = 0;
  commandOutput(toolCommand(arguments.str()), status);
  ASSERT_EQ(status, 0) << "ImageMagick did not make " << path << " (color type " << colorType
                       << ", " << bitDepth << " bits)";
}

DecodedFieldFile decodeFieldFile(const std::string& path)
{
  int status = 0;
  const std::string output = commandOutput(toolCommand("field " + quoted(path)), status);
  DecodedFieldFile file;
  EXPECT_EQ(status, 0) << "Python could not read " << path;
  std::istringstream in(output);
  in >> file.xRes >> file.yRes;
  std::string word;
  while (in >> word) file.values.push_back(std::strtod(word.c_str(), nullptr));
  return file;
}
