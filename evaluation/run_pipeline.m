function run_pipeline(input_file, output_file)
% RUN_PIPELINE  Segments the clip in INPUT_FILE (a MAT file holding `video`,
%   height x width x 3 x frames RGB doubles in [0, 1]) with the pipeline's
%   defaults and writes every level to OUTPUT_FILE (MAT v7):
%     labels   height x width x frames x levels, int32, level 1 the finest
%     counts   1 x levels, the regions of each level
%     seconds  time spent in segment_video
%   The pipeline and the plug-ins must be on the path.
data = load(input_file);
p = segmentation_defaults();
started = tic;
result = segment_video(data.video, p);
seconds = toc(started);
levels = numel(result.levels);
[H, W, ~, T] = size(data.video);
labels = zeros(H, W, T, levels, 'int32');
for k = 1:levels
  labels(:, :, :, k) = result.levels(k).labels;
end
counts = [result.levels.count];
save('-v7', output_file, 'labels', 'counts', 'seconds');
end
