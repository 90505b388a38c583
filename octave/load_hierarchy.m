function r = load_hierarchy (path)
  % LOAD_HIERARCHY  Reads a hierarchy file into what segment_video returns.
  %   R = load_hierarchy (PATH) reads a file of save_hierarchy or of
  %   Python's Hierarchy.save: R.levels(k).labels, .ids and .count, R.times,
  %   R.parameters, R.supervoxels and R.region_of.
  %   A missing, foreign or corrupt file is refused with an error
  %   (regionfuse:load_hierarchy:badFile) that names it.
  r = segmentation_call ('load', path);
end
