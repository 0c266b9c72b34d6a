#include "ui/PathLabels.h"

#include <algorithm>
#include <filesystem>

namespace tavlo {
namespace {

// The path's components without its root and without empty ones (a trailing slash).
std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> components;
  for (const std::filesystem::path& part : std::filesystem::path(path).relative_path())
    if (!part.empty()) components.push_back(part.string());
  return components;
}

std::string lastComponents(const std::vector<std::string>& components, std::size_t count) {
  const std::size_t first = components.size() > count ? components.size() - count : 0;
  std::string label;
  for (std::size_t i = first; i < components.size(); ++i) label += (label.empty() ? "" : "/") + components[i];
  return label;
}

}  // namespace

std::vector<std::string> distinctPathLabels(const std::vector<std::string>& paths) {
  std::vector<std::vector<std::string>> components;
  for (const std::string& path : paths) components.push_back(componentsOf(path));
  std::vector<std::size_t> counts(paths.size(), 2);
  std::vector<std::string> labels(paths.size());
  // Each label that another one shares grows by one component, until none is shared or no path
  // has more to give.
  for (bool grown = true; grown;) {
    grown = false;
    for (std::size_t i = 0; i < paths.size(); ++i) labels[i] = lastComponents(components[i], counts[i]);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      for (std::size_t j = 0; j < paths.size(); ++j) {
        if (i == j || labels[i] != labels[j] || counts[i] >= components[i].size()) continue;
        ++counts[i];
        grown = true;
        break;
      }
    }
  }
  return labels;
}

std::string proposedFileName(const std::string& folder, const std::string& extension) {
  const std::vector<std::string> components = componentsOf(folder);
  return (components.empty() ? std::string("Results") : components.back()) + "." + extension;
}

}  // namespace tavlo
