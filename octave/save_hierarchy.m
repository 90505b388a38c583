function save_hierarchy (r, path)
  % SAVE_HIERARCHY  Writes the result of segment_video to one HDF5 file.
  %   save_hierarchy (R, PATH) writes R.supervoxels, R.region_of, the
  %   counts, R.times and R.parameters under a temporary name in PATH's
  %   folder, then renames it to PATH: the file is whole or not there.
  %   load_hierarchy here and regionfuse.load_hierarchy in Python read it;
  %   Octave's own load (PATH) gives its datasets, with the dimensions
  %   reversed (docs/segmentation.md).
  %   Errors: regionfuse:save_hierarchy:badResult, :badFile.
  segmentation_call ('save', r, path);
end
