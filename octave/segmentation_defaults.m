function [p, about] = segmentation_defaults ()
  % SEGMENTATION_DEFAULTS  The parameters of segment_video with their defaults.
  %   P = segmentation_defaults () is a struct with one field for each
  %   parameter (SUPERVOXEL_SCALE, REGIONS, ...). Change the fields you need
  %   and pass P to segment_video; a field you remove takes its default.
  %   [P, ABOUT] = segmentation_defaults () also gives ABOUT(k).name,
  %   .default, .range, .kind ('integer' or 'real'), .group and .meaning of
  %   each parameter, from the library's one table. To list them:
  %     [~, about] = segmentation_defaults ();
  %     for a = about', printf ('%-17s %-8g %-14s %s\n', a.name, a.default, a.range, a.meaning); end
  [p, about] = segmentation_call ('defaults');
end
