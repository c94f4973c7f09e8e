// Starts the installed worker (which finds its models beside itself), sends
// it one image file and prints the texts of its result document, one line each.
// Usage: consumer IMAGE
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "client/worker_client.h"
#include "protocol/document_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consumer IMAGE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<unsigned char> image((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  if (!file || image.empty()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }

  Ketrun::WorkerOptions options;
  options.worker_path = KETRUN_WORKER;
  Ketrun::WorkerClient client(options);
  if (!client.Start()) {
    std::cerr << "the worker did not start: " << client.error() << "\n";
    return 1;
  }
  std::string bytes;
  if (!client.Recognize(image, bytes)) {
    std::cerr << "no result document: " << client.error() << "\n";
    return 1;
  }
  Ketrun::ResultDocument document;
  std::string error;
  if (!Ketrun::ReadResultDocument(bytes, document, error)) {
    std::cerr << "not a result document (" << error << "): " << bytes << "\n";
    return 1;
  }
  if (document.error_code != 0) {
    std::cerr << "the worker failed: " << document.error_message << "\n";
    return 1;
  }
  for (const Ketrun::DocumentLine& line : document.lines) std::cout << line.text << "\n";
  return 0;
}
