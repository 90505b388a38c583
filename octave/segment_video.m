function r = segment_video (video, p, progress)
  % SEGMENT_VIDEO  Hierarchical segmentation of a video into regions.
  %   R = segment_video (VIDEO, P, PROGRESS)
  %
  %   VIDEO is height x width x 3 x frames RGB: double or single in [0, 1],
  %   or uint8. P is a struct of parameters (segmentation_defaults () gives
  %   them with their defaults; a missing field takes its default); [] or
  %   no P for the defaults. An unknown field, a value that is not one real
  %   number, or one out of its range is refused before any work, with an
  %   error that names the field.
  %   PROGRESS, when given, is a function handle called as
  %   PROGRESS (stage, done, text) after each stage: its name, the share of
  %   the whole run done (0 to 1) and a line to show.
  %
  %   R.levels(k) for k = 1 (the supervoxels) to the coarsest level:
  %     labels  height x width x frames uint32, the region of every voxel, 1 to count
  %     ids     the same regions as ids that stay with a region as it grows
  %             (and across the cuts of windows)
  %     count   number of regions
  %   R.times(k).stage, R.times(k).seconds: the time of each stage.
  %   R.parameters: the parameters used. R.supervoxels and R.region_of
  %   (supervoxels x levels: the region id of each supervoxel) are the
  %   hierarchy as kept; save_hierarchy (R, PATH) writes them to a file.
  %
  %   Errors have identifiers regionfuse:segment_video:badVideo,
  %   :badParameter, :unknownParameter, :badParameters, :progressFailed,
  %   :interrupted and :failed.
  if nargin < 2
    p = [];
  end
  if nargin < 3
    progress = [];
  end
  if isa (progress, 'function_handle')
    progress = @(stage, done, text) progress_guard (progress, stage, done, text);
  end
  r = segmentation_call ('segment', video, p, progress);
end
