function m = segmentation_metrics(labels, truth, tolerance)
% SEGMENTATION_METRICS  How well a video segmentation fits its ground truth.
%   LABELS and TRUTH are height x width x frames, regions numbered from 1;
%   TOLERANCE is the distance in pixels within which a boundary is found.
%   m.count  number of regions (supervoxels)
%   m.ue     3D undersegmentation error: for every pair of a region s and a
%            true segment g that overlap, the smaller of the part of s inside
%            g and the part outside it, summed and divided by the voxel count
%            (0 is best: no region leaks across a true boundary)
%   m.br     boundary recall: the share of true boundary pixels, frame by
%            frame, that have a region boundary within TOLERANCE pixels
%            (1 is best)
%   m.asa    achievable segmentation accuracy: the share of voxels labelled
%            right when every region takes the true segment it overlaps most
%            (1 is best)
n = numel(labels);
count = max(labels(:));
overlap = accumarray([labels(:), truth(:)], 1, [count, max(truth(:))]);
size_of = sum(overlap, 2);
inside = overlap(overlap > 0);
outside = repmat(size_of, 1, size(overlap, 2));
outside = outside(overlap > 0) - inside;
m.count = count;
m.ue = sum(min(inside, outside)) / n;
m.asa = sum(max(overlap, [], 2)) / n;

true_edge = boundaries(truth);
found_edge = boundaries(labels);
reach = ones(2 * tolerance + 1);
hit = 0;
for t = 1:size(labels, 3)
  near = conv2(double(found_edge(:, :, t)), reach, 'same') > 0;
  hit = hit + nnz(true_edge(:, :, t) & near);
end
m.br = hit / max(nnz(true_edge), 1);
end

function edge = boundaries(labels)
% Pixels whose right or lower neighbour in the same frame has another label.
edge = false(size(labels));
edge(:, 1:end - 1, :) = labels(:, 1:end - 1, :) ~= labels(:, 2:end, :);
edge(1:end - 1, :, :) = edge(1:end - 1, :, :) | labels(1:end - 1, :, :) ~= labels(2:end, :, :);
end
